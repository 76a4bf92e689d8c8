// Every key the interface keeps in the browser's storage is of the device (listed with its
// reason), named with one user's id, or removed at every change of user: one user's data
// is never read in another's session. The key type enforces the kinds at every call of
// `src/lib/storage.ts`; this test finds every write that goes around it.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import {
  DEVICE_WIDE_KEYS,
  DEVICE_WIDE_PREFIXES,
  isDeviceWideKey,
  USER_CLEARED_KEYS,
  userStorageKey,
  writeStored,
} from "../../src/lib/storage";

const SRC = join(__dirname, "../../src");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) && !path.includes("/testing/") ? [path] : [];
  });
}

/** Where the storage may be touched directly: the one door, and the backend client's own session. */
const DOORS = ["lib/storage.ts", "backend/"];

describe("the interface's storage keys", () => {
  it("are all kept through the one door: no other file touches localStorage or sessionStorage", () => {
    const around = sourceFiles(SRC)
      .map((path) => relative(SRC, path))
      .filter((path) => !DOORS.some((door) => path.startsWith(door)))
      .filter((path) => /\b(localStorage|sessionStorage)\b/.test(readFileSync(join(SRC, path), "utf8")));
    expect(around).toEqual([]);
  });

  it("refuse a key of no kind at the type check", () => {
    // @ts-expect-error a key that is neither of the device, nor named by user, nor cleared
    expect(() => writeStored("velmor.some_new_key", "x")).not.toThrow();
    localStorage.removeItem("velmor.some_new_key");
  });

  it("give each device key its reason, and never count a user's key as the device's", () => {
    for (const reason of [...Object.values(DEVICE_WIDE_KEYS), ...Object.values(DEVICE_WIDE_PREFIXES)]) {
      expect(reason.length).toBeGreaterThan(10);
    }
    const userId = "0b7f4a4e-9a77-4a0f-8d5e-00000000ada1";
    const named = userStorageKey("velmor.crm_proposal.m1", userId);
    expect(named.endsWith(`.${userId}`)).toBe(true);
    expect(isDeviceWideKey(named)).toBe(false);
    for (const key of USER_CLEARED_KEYS) expect(isDeviceWideKey(key)).toBe(false);
  });
});
