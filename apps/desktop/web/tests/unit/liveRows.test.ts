// The per-user store helper against the backend stand-in, through the real backend client:
// loading, live changes over realtime, the echo of our own insert, and failed writes.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { StoreApi, UseBoundStore } from "zustand";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };
const BOB = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000b2", email: "bob@example.com", password: "another horse battery" };

interface Note {
  id: string;
  user_id: string;
  title: string;
  created_at: string;
  [column: string]: unknown;
}

interface NoteState {
  notes: Note[];
  load: (userId: string) => Promise<void>;
  subscribe: (userId: string) => () => void;
  clear: () => void;
  addNote: (title: string, id?: string) => Promise<Note | null>;
  renameNote: (id: string, title: string) => Promise<boolean>;
  deleteNote: (id: string) => Promise<boolean>;
}

let standIn: BackendStandIn;
let useNotes: UseBoundStore<StoreApi<NoteState>>;
let backend: typeof import("../../src/backend/client");
let toasts: typeof import("../../src/stores/toastStore");

const service = { kind: "service" } as const;
const titles = () => useNotes.getState().notes.map((note) => note.title);

async function until(condition: () => boolean, what: string): Promise<void> {
  for (let i = 0; i < 300 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  if (!condition()) throw new Error(`timed out waiting for ${what}`);
}

/** Every change sent before this one has reached the page once this one has. */
async function realtimeSettled(): Promise<void> {
  const marker = `marker-${crypto.randomUUID()}`;
  standIn.db.insert("notes", service, [{ id: marker, user_id: ADA.id, title: marker, created_at: "9999" }]);
  await until(() => titles().includes(marker), "the marker row");
  useNotes.setState({ notes: useNotes.getState().notes.filter((note) => note.id !== marker) });
  standIn.db.delete("notes", service, (row) => row.id === marker);
}

const channelJoined = () =>
  until(() => backend.BackendClient.getChannels().some((channel) => channel.state === "joined"), "the channel");

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../src/backend/client");
  toasts = await import("../../src/stores/toastStore");
  const { create } = await import("zustand");
  const { liveRows } = await import("../../src/stores/liveRows");
  useNotes = create<NoteState>((set, get) => {
    const rows = liveRows<NoteState, Note, "notes">(set, get, {
      key: "notes",
      table: "notes",
      noun: "notes",
      compare: (a, b) => a.created_at.localeCompare(b.created_at),
    });
    return {
      notes: [],
      load: rows.load,
      subscribe: rows.subscribe,
      clear: rows.clear,
      addNote: (title, id) =>
        rows.insert({ ...(id ? { id } : {}), title, created_at: new Date().toISOString() }, "Couldn't add note"),
      renameNote: (id, title) => rows.update(id, { title }, "Couldn't rename note"),
      deleteNote: (id) => rows.remove(id, "Couldn't delete note"),
    };
  });
});

let unsubscribe: () => void = () => {};

beforeEach(async () => {
  unsubscribe();
  useNotes.getState().clear();
  toasts.useToastStore.getState().clear();
  standIn.reset({
    tables: {
      notes: [
        { id: "n1", user_id: ADA.id, title: "First", created_at: "2026-01-01" },
        { id: "n2", user_id: ADA.id, title: "Second", created_at: "2026-01-02" },
        { id: "b1", user_id: BOB.id, title: "Bob's", created_at: "2026-01-01" },
      ],
    },
    ownerColumns: { notes: "user_id" },
    users: [ADA, BOB],
  });
  await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  await useNotes.getState().load(ADA.id);
  unsubscribe = useNotes.getState().subscribe(ADA.id);
  await channelJoined();
});

afterAll(async () => {
  unsubscribe();
  await backend.BackendClient.auth.signOut();
});

describe("a per-user store", () => {
  it("loads the user's rows on channel notes:{userId}", () => {
    expect(titles()).toEqual(["First", "Second"]);
    expect(backend.BackendClient.getChannels().map((channel) => channel.subTopic)).toEqual([`notes:${ADA.id}`]);
  });

  it("follows inserts, updates and deletes made elsewhere, and only the user's", async () => {
    standIn.db.insert("notes", service, [
      { id: "n0", user_id: ADA.id, title: "Zeroth", created_at: "2025-12-31" },
      { id: "b2", user_id: BOB.id, title: "Bob's second", created_at: "2026-01-03" },
    ]);
    standIn.db.update("notes", service, (row) => row.id === "n2", { title: "Second, edited" });
    standIn.db.delete("notes", service, (row) => row.id === "n1");
    await realtimeSettled();
    expect(titles()).toEqual(["Zeroth", "Second, edited"]);
  });

  it("shows its own insert at once and once only, after the realtime echo too", async () => {
    const adding = useNotes.getState().addNote("Third");
    expect(titles()).toEqual(["First", "Second", "Third"]);
    const stored = await adding;
    await realtimeSettled();
    expect(titles()).toEqual(["First", "Second", "Third"]);
    expect(stored).toMatchObject({ title: "Third", user_id: ADA.id });
    expect(standIn.db.select("notes", service, (row) => row.title === "Third")).toHaveLength(1);
  });

  it("changes and deletes optimistically", async () => {
    const renaming = useNotes.getState().renameNote("n1", "Renamed");
    const deleting = useNotes.getState().deleteNote("n2");
    expect(titles()).toEqual(["Renamed"]);
    await expect(Promise.all([renaming, deleting])).resolves.toEqual([true, true]);
    await realtimeSettled();
    expect(titles()).toEqual(["Renamed"]);
    expect(standIn.db.select("notes", service, (row) => row.user_id === ADA.id).map((row) => row.title)).toEqual([
      "Renamed",
    ]);
  });

  it("on a failed write shows the error toast and reloads what the backend holds", async () => {
    // Another device removed "n1" and this page has not heard of it.
    unsubscribe();
    standIn.db.delete("notes", service, (row) => row.id === "n1");
    await expect(useNotes.getState().renameNote("n1", "Too late")).resolves.toBe(false);
    await until(() => titles().length === 1, "the reload");
    expect(titles()).toEqual(["Second"]);
    expect(toasts.useToastStore.getState().toasts).toMatchObject([{ variant: "error", title: "Couldn't rename note" }]);
  });

  it("takes back an insert the backend refuses and says why", async () => {
    // The id is already taken (by a row this user cannot see).
    const adding = useNotes.getState().addNote("Clash", "b1");
    expect(titles()).toContain("Clash");
    await expect(adding).rejects.toThrow("duplicate key");
    expect(titles()).toEqual(["First", "Second"]);
    expect(toasts.useToastStore.getState().toasts).toMatchObject([
      { variant: "error", title: "Couldn't add note", description: expect.stringContaining("duplicate key") },
    ]);
  });

  it("keeps one live channel when a stop is at once followed by a subscribe, or the store starts afresh", async () => {
    unsubscribe();
    unsubscribe = useNotes.getState().subscribe(ADA.id);
    await realtimeSettled();
    expect(backend.BackendClient.getChannels()).toHaveLength(1);

    unsubscribe();
    useNotes.getState().clear();
    await useNotes.getState().load(ADA.id);
    unsubscribe = useNotes.getState().subscribe(ADA.id);
    await channelJoined();
    await realtimeSettled();
    expect(backend.BackendClient.getChannels().map((channel) => channel.state)).toEqual(["joined"]);
  });

  it("forgets the rows and the channel when the user changes, and drops a late answer", async () => {
    const loading = useNotes.getState().load(ADA.id);
    useNotes.getState().clear();
    await loading;
    expect(titles()).toEqual([]);
    expect(backend.BackendClient.getChannels()).toHaveLength(0);
    standIn.db.insert("notes", service, [{ id: "n9", user_id: ADA.id, title: "Unheard", created_at: "2026-02-01" }]);
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(titles()).toEqual([]);
  });
});
