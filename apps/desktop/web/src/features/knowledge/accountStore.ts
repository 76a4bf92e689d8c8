// The tracked customer accounts: those of the active workspace, every member's, or with no
// workspace active the user's own. Rows load and stay live through the shared per-user store
// helper, the channel following the scope of the latest load; writes here report their
// failures both in `lastError` and as a toast.
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { liveRows } from "../../stores/liveRows";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { personalWorkspaceId, useWorkspaceStore } from "../workspaces";

export interface OpenQuestion {
  id: string;
  question: string;
  resolved_at: string | null;
}

export interface Account {
  id: string;
  owner_id: string;
  workspace_id: string | null;
  name: string;
  notes: string | null;
  durable_facts: Record<string, unknown>;
  open_questions: OpenQuestion[];
  created_at: string;
  updated_at: string;
  [column: string]: unknown;
}

interface AccountState {
  accounts: Account[];
  isLoading: boolean;
  lastError: string | null;
  /** Why the last load of the list failed (null once one answered): the list was not read. */
  loadError: string | null;
  /** Whether the list of the current scope was read (false from a clear until a load answers). */
  loaded: boolean;
  /** Loads the active workspace's accounts, or with none active the signed-in user's (or `userId`'s). */
  load: (userId?: string) => Promise<void>;
  /** Keeps the accounts live, on the scope of whichever load came last, until the returned function is called. */
  subscribe: (userId: string) => () => void;
  upsertByName: (name: string) => Promise<Account>;
  /** Whether the notes were saved (a failure is toasted). */
  updateNotes: (accountId: string, notes: string) => Promise<boolean>;
  resolveQuestion: (accountId: string, questionId: string) => Promise<void>;
  remove: (accountId: string) => Promise<boolean>;
  clear: () => void;
}

/** What `upsertByName` throws once its user or workspace changed while it ran. */
export const ACCOUNT_DROPPED = "The account was dropped: its user or workspace changed";

function toAccount(row: Record<string, unknown>): Account {
  const facts = row.durable_facts;
  return {
    ...(row as Account),
    durable_facts: facts && typeof facts === "object" && !Array.isArray(facts) ? (facts as Record<string, unknown>) : {},
    open_questions: Array.isArray(row.open_questions) ? (row.open_questions as OpenQuestion[]) : [],
  };
}

const newestUpdateFirst = (a: Account, b: Account) => (b.updated_at ?? "").localeCompare(a.updated_at ?? "");

interface AccountScope {
  column: "workspace_id" | "owner_id";
  id: string;
}

/** A team's accounts are every member's; without an active workspace only the user's own are listed. */
function accountScope(userId: string): AccountScope {
  const workspaceId = useWorkspaceStore.getState().activeWorkspaceId;
  return workspaceId ? { column: "workspace_id", id: workspaceId } : { column: "owner_id", id: userId };
}

/** Why a name the user already gave an account outside the active workspace cannot be used in it. */
function nameTakenElsewhere(account: Account): string {
  const personal = account.workspace_id === null || account.workspace_id === personalWorkspaceId(useWorkspaceStore.getState());
  const where = personal ? "your personal accounts" : "your accounts in another workspace";
  return `“${account.name}” is the name of one of ${where}. Pick another name for this workspace's account.`;
}

export const useAccountStore = create<AccountState>((set, get) => {
  const rows = liveRows<AccountState, Account, "accounts">(set, get, {
    key: "accounts",
    table: "accounts",
    noun: "accounts",
    scopeColumn: "owner_id",
    // A team's accounts can outnumber what one request answers: they are read page by page
    // on the id, which no change moves, and shown newest update first.
    refine: (query) => query.order("id", { ascending: true }),
    pages: {},
    fromRow: toAccount,
    compare: newestUpdateFirst,
  });

  /** How many hold a subscription, and the end of the channel they share. */
  let watchers = 0;
  let stopChannel: () => void = () => undefined;

  /** Moves the channel onto `scope` (the helper keeps one already there) while anyone watches. */
  function watch(scope: AccountScope): void {
    if (watchers === 0) return;
    const previous = stopChannel;
    stopChannel = rows.subscribe(scope.id, scope.column);
    previous();
  }

  /** One failure, kept for callers and shown to the user. */
  function failed(title: string, error: unknown, fallback: string): void {
    const message = errorMessage(error, fallback);
    set({ lastError: message });
    Toasts.error(title, message);
  }

  async function writeBack(accountId: string, patch: Record<string, unknown>): Promise<Account> {
    const { data, error } = await BackendClient.from("accounts").update(patch).eq("id", accountId).select("*").single();
    if (error) throw error;
    return toAccount(data as Record<string, unknown>);
  }

  return {
    accounts: [],
    isLoading: false,
    lastError: null,
    loadError: null,
    loaded: false,
    async load(userId) {
      const user = userId ?? useAuthStore.getState().user?.id;
      if (!user) return;
      const scope = accountScope(user);
      set({ isLoading: true, lastError: null });
      watch(scope);
      await rows.load(scope.id, scope.column);
      const status = rows.status();
      // A newer load (another scope, after a clear) is still under way: its end tells.
      if (status.loading) return;
      const error = status.error;
      set({ isLoading: false, lastError: error, loadError: error, loaded: error === null });
      if (error) Toasts.error("Couldn't load accounts", error);
    },
    subscribe(userId) {
      watchers++;
      watch(accountScope(userId));
      let stopped = false;
      return () => {
        if (stopped) return;
        stopped = true;
        watchers--;
        if (watchers > 0) return;
        stopChannel();
        stopChannel = () => undefined;
      };
    },
    async upsertByName(name) {
      const trimmed = name.trim();
      if (!trimmed) throw new Error("Account name required");
      const known = get().accounts.find((account) => account.name.toLowerCase() === trimmed.toLowerCase());
      if (known) return known;
      // A new account belongs to the active workspace, where the list will look for it. One
      // of the same name the user already has elsewhere stays where it is (moving it into a
      // team would show its notes to every member), and is not used here either: tagged
      // with it, a meeting would point at an account its workspace cannot see.
      const workspaceId = useWorkspaceStore.getState().activeWorkspaceId;
      // The account is this user's, for this workspace: once either changed, it neither
      // joins the list nor is handed back to tag anything with.
      const handle = userHandle(() => useWorkspaceStore.getState().activeWorkspaceId === workspaceId);
      if (!handle) throw new Error("Not signed in");
      const userId = handle.userId;
      const stillAsked = () => {
        if (!handle.current()) throw new Error(ACCOUNT_DROPPED);
      };
      const inserted = await BackendClient.from("accounts")
        .upsert(
          { owner_id: userId, name: trimmed, ...(workspaceId ? { workspace_id: workspaceId } : {}) },
          { onConflict: "owner_id,name", ignoreDuplicates: true },
        )
        .select("*")
        .maybeSingle();
      stillAsked();
      if (inserted.error) throw new Error(errorMessage(inserted.error, "Couldn't create account"));
      let data = inserted.data;
      if (!data) {
        const existing = await BackendClient.from("accounts").select("*").eq("owner_id", userId).eq("name", trimmed).maybeSingle();
        stillAsked();
        if (existing.error || !existing.data) throw new Error(errorMessage(existing.error, "Couldn't create account"));
        data = existing.data;
      }
      const account = toAccount(data as Record<string, unknown>);
      if (workspaceId && account.workspace_id !== workspaceId) throw new Error(nameTakenElsewhere(account));
      set({ accounts: [account, ...get().accounts.filter((row) => row.id !== account.id)] });
      return account;
    },
    async updateNotes(accountId, notes) {
      try {
        rows.put(await writeBack(accountId, { notes }));
        return true;
      } catch (error) {
        failed("Couldn't save notes", error, "Couldn't save notes");
        return false;
      }
    },
    async resolveQuestion(accountId, questionId) {
      if (!get().accounts.some((account) => account.id === accountId)) return;
      try {
        // Read the list as stored now: questions the backend added since the page loaded
        // must survive this write of the whole list.
        const current = await BackendClient.from("accounts").select("open_questions").eq("id", accountId).single();
        if (current.error) throw current.error;
        const stored = Array.isArray(current.data?.open_questions) ? (current.data.open_questions as OpenQuestion[]) : [];
        const now = new Date().toISOString();
        const next = stored.map((question) => (question.id === questionId ? { ...question, resolved_at: now } : question));
        rows.put(await writeBack(accountId, { open_questions: next }));
      } catch (error) {
        failed("Couldn't resolve question", error, "Couldn't resolve question");
      }
    },
    async remove(accountId) {
      // Read back what was deleted: a row the user may see but not delete (a teammate's)
      // comes back as no error and no row, which is not a deletion.
      const { data, error } = await BackendClient.from("accounts").delete().eq("id", accountId).select("id");
      if (error || !data?.length) {
        failed("Couldn't delete account", error, "Only the account's owner can delete it.");
        return false;
      }
      set({ accounts: get().accounts.filter((account) => account.id !== accountId) });
      return true;
    },
    clear() {
      rows.clear();
      set({ isLoading: false, lastError: null, loadError: null, loaded: false });
    },
  };
});
