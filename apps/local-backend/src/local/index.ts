// The persistent local backend of `make run`: the stand-in with the local schema, its
// data kept in a file, e-mail sign-ups confirmed at once, a personal workspace made for
// every new account, and the procedures and functions the frame needs (local/procedures).
import { BackendStandIn } from "../index";
import { LOCAL_SCHEMA } from "./schema";
import type { RowChange } from "../database";
import { answerFunction, answerProcedure, createWorkspace, personalWorkspaceOf } from "./procedures";
import { debouncedSaver, loadData, saveData } from "./store";

export const LOCAL_PORT = 54321;

const WORKSPACE_SCOPED = ["accounts", "documents"];

export interface LocalBackend {
  standIn: BackendStandIn;
  stop: () => Promise<void>;
}

export interface LocalBackendOptions {
  dataFile: string;
  port?: number;
  env?: NodeJS.ProcessEnv;
  /** Where the links of "sent" mails go: the local backend sends no e-mail. */
  log?: (line: string) => void;
}

/** The public key of the backend kept in `dataFile` (made on first use), for the build. */
export function localAnonKey(dataFile: string): string {
  const data = loadData(dataFile);
  saveData(dataFile, data);
  return new BackendStandIn({ secret: data.secret }).anonKey;
}

export async function startLocalBackend(options: LocalBackendOptions): Promise<LocalBackend> {
  const data = loadData(options.dataFile);
  const log = options.log ?? ((line: string) => console.log(line));
  const saver = debouncedSaver(() =>
    saveData(options.dataFile, {
      version: 1,
      secret: data.secret,
      tables: standIn.db.snapshot(),
      auth: standIn.auth.snapshot(),
      storage: standIn.storage.snapshot(),
    }),
  );
  const standIn = new BackendStandIn({ secret: data.secret, onChange: () => saver.request() });
  standIn.reset({ ...LOCAL_SCHEMA, tables: data.tables });
  standIn.auth.restore(data.auth);
  standIn.storage.restore(data.storage);

  const makeProfileRows = standIn.auth.onUserCreated;
  standIn.auth.onUserCreated = (user) => {
    makeProfileRows(user);
    createWorkspace(standIn.db, user.id, "Personal");
  };
  // As the hosted backend does, rows added to the workspace-scoped tables without a
  // workspace go to their owner's personal workspace.
  standIn.db.changes.on("change", (change: RowChange) => {
    const row = change.record;
    if (change.type !== "INSERT" || !row || row.workspace_id || !WORKSPACE_SCOPED.includes(change.table)) return;
    const workspaceId = personalWorkspaceOf(standIn.db, row.owner_id);
    if (workspaceId) standIn.db.update(change.table, { kind: "service" }, (other) => other.id === row.id, { workspace_id: workspaceId });
  });
  standIn.auth.onMailSent = (mail) => {
    log(`local backend: no e-mail is sent; the ${mail.type} link for ${mail.email} is ${mail.link ?? "(none: no code flow)"}`);
  };
  standIn.procedures.fallback = (call) => answerProcedure(standIn.db, call);
  standIn.functions.fallback = (call) =>
    answerFunction(standIn.db, call, options.env ?? process.env, (email, token) =>
      log(`local backend: no e-mail is sent; ${email} can join with velmor://invite/${token}`),
    );

  await standIn.start(options.port ?? LOCAL_PORT);
  saver.flush();
  return {
    standIn,
    async stop() {
      await standIn.stop();
      saver.flush();
    },
  };
}
