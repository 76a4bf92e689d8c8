// The local backend's data file: the token secret, every table, the accounts with their
// sessions, and the stored files, written whole (to a temporary file, then renamed) a
// moment after each change, so that an interrupted write never leaves half a file.
import { randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { dirname, join } from "node:path";
import type { AuthSnapshot } from "../auth";
import type { StorageSnapshot } from "../storage";
import type { Row } from "../types";

export interface LocalData {
  version: 1;
  secret: string;
  tables: Record<string, Row[]>;
  auth: AuthSnapshot;
  storage: StorageSnapshot;
}

/** "$XDG_DATA_HOME/velmor/local-backend.json", with the XDG default of ~/.local/share. */
export function defaultDataFile(env: NodeJS.ProcessEnv = process.env): string {
  const base = env.XDG_DATA_HOME?.trim() || join(homedir(), ".local", "share");
  return join(base, "velmor", "local-backend.json");
}

/** The data kept in `file`, or a fresh start (with a new secret) when there is none. */
export function loadData(file: string): LocalData {
  if (!existsSync(file)) {
    return { version: 1, secret: randomBytes(32).toString("hex"), tables: {}, auth: { users: [], sessions: [] }, storage: {} };
  }
  const data = JSON.parse(readFileSync(file, "utf8")) as LocalData;
  if (data.version !== 1 || typeof data.secret !== "string") throw new Error(`${file}: not a local backend data file`);
  return data;
}

export function saveData(file: string, data: LocalData): void {
  mkdirSync(dirname(file), { recursive: true, mode: 0o700 });
  const temporary = `${file}.${process.pid}.tmp`;
  // Only this user may read it: it holds password hashes, sessions and the token secret.
  writeFileSync(temporary, JSON.stringify(data), { mode: 0o600 });
  renameSync(temporary, file);
}

/** Coalesces the saves asked for within `delayMs` into one. */
export function debouncedSaver(save: () => void, delayMs = 200): { request: () => void; flush: () => void } {
  let timer: NodeJS.Timeout | null = null;
  return {
    request() {
      timer ??= setTimeout(() => {
        timer = null;
        save();
      }, delayMs);
    },
    flush() {
      if (timer) clearTimeout(timer);
      timer = null;
      save();
    },
  };
}
