// MeetingStore against the stand-in through the real backend client.
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { holdAnswers } from "../../../tests/unit/heldAnswers";
import { useStandIn } from "../../../tests/unit/standin";
import { installFakeShell, type FakeShell } from "../recording/testing/fakeShell";

// Real requests to the stand-in: more than the defaults on a loaded machine.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const USER = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000d4", email: "kay@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let shell: FakeShell;
let store: typeof import("./meetingStore");
let auth: typeof import("../../stores/authStore");
let nativeMeeting: string | null = null;

const fixedWorkspace = (workspace: import("./meetingStore").MeetingWorkspace) => ({ read: () => workspace, subscribe: () => () => {} });

const meeting = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  owner_id: USER.id,
  title: id,
  kind: "meeting",
  status: "completed",
  created_at: "2026-03-01T10:00:00.000Z",
  ...fields,
});

beforeAll(async () => {
  standIn = await useStandIn();
  shell = installFakeShell("main", { current_session_meeting_id: () => nativeMeeting });
  store = await import("./meetingStore");
  auth = await import("../../stores/authStore");
  await auth.useAuthStore.getState().init();
});

beforeEach(async () => {
  standIn.reset({
    tables: {
      meetings: [meeting("old"), meeting("new", { created_at: "2026-03-02T10:00:00.000Z" }), meeting("theirs", { owner_id: "someone" })],
    },
    ownerColumns: { meetings: "owner_id" },
    users: [{ id: USER.id, email: USER.email, password: USER.password }],
    rpc: { reap_stale_recordings: { json: null } },
  });
  await auth.useAuthStore.getState().signIn({ email: USER.email, password: USER.password });
  store.useMeetingStore.getState().clear();
  store.setMeetingWorkspaceSource(null);
  nativeMeeting = null;
  shell.calls.length = 0;
});

describe("MeetingStore", () => {
  it.each([
    ["while the native side records X, spares X", "X", [], [["reap_stale_recordings", { p_exclude_meeting_id: "X" }]]],
    ["without a recording, omits the argument", null, [], [["reap_stale_recordings", {}]]],
    ["while a recording holds X (its start or End under way), spares X", null, ["X"], [["reap_stale_recordings", { p_exclude_meeting_id: "X" }]]],
    ["while the native side records X and a recording holds Y too, reaps nothing this time", "X", ["X", "Y"], []],
  ])("loading %s when reaping stale recordings, then lists the user's meetings newest first", async (_, recording, held, calls) => {
    nativeMeeting = recording;
    store.spareFromReaping(() => held);
    try {
      await store.useMeetingStore.getState().loadMeetings();
    } finally {
      store.spareFromReaping(() => []);
    }
    expect(standIn.procedures.calls.map((call) => [call.name, call.body])).toEqual(calls);
    expect(store.useMeetingStore.getState().meetings.map((m) => m.id)).toEqual(["new", "old"]);
    expect(store.useMeetingStore.getState().isLoading).toBe(false);
  });

  it("keeps the workspace's list when an earlier, unfiltered load answers last", async () => {
    standIn.db.insert("meetings", { kind: "service" }, [meeting("elsewhere", { workspace_id: "w2" }), meeting("in-team", { workspace_id: "w1" })]);
    const answers = holdAnswers();
    try {
      // The first load reads before the workspace is known; its answer is held back.
      answers.hold((url) => url.includes("/rest/v1/meetings"));
      const unfiltered = store.useMeetingStore.getState().loadMeetings();
      await vi.waitFor(() => expect(answers.count()).toBe(1));
      answers.hold(null);
      store.setMeetingWorkspaceSource(fixedWorkspace({ activeId: "w1", defaultVisibility: null, isMember: true, workspaceCount: 2 }));
      await store.useMeetingStore.getState().loadMeetings();
      expect(store.useMeetingStore.getState().meetings.map((m) => m.id)).toEqual(["in-team"]);
      answers.release();
      await unfiltered;
      expect(store.useMeetingStore.getState().meetings.map((m) => m.id)).toEqual(["in-team"]);
      expect(store.useMeetingStore.getState().isLoading).toBe(false);
    } finally {
      answers.restore();
    }
  });

  it("creates a recording meeting with defaults, in the active workspace and with its visibility", async () => {
    store.setMeetingWorkspaceSource(fixedWorkspace({ activeId: "w1", defaultVisibility: "workspace", isMember: true, workspaceCount: 2 }));
    const created = await store.useMeetingStore.getState().createMeeting({ kind: "solo" });
    expect(created).toMatchObject({
      title: "Voice memo",
      kind: "solo",
      status: "recording",
      source: "local",
      owner_id: USER.id,
      workspace_id: "w1",
      visibility: "workspace",
    });
    expect(store.useMeetingStore.getState().meetings[0].id).toBe(created.id);
    expect((await store.useMeetingStore.getState().createMeeting()).title).toBe("Untitled meeting");
  });

  it("renames: blanks and the same title send nothing; a failure shows the old title again", async () => {
    await store.useMeetingStore.getState().loadMeetings();
    const rename = store.useMeetingStore.getState().renameMeeting;
    const titleOf = () => store.useMeetingStore.getState().meetings.find((m) => m.id === "old")?.title;
    await rename("old", "   ");
    await rename("old", " old ");
    expect(standIn.db.rows("meetings").find((row) => row.id === "old")?.title).toBe("old");
    await rename("old", "  Kick-off  ");
    expect(titleOf()).toBe("Kick-off");
    expect(standIn.db.rows("meetings").find((row) => row.id === "old")?.title).toBe("Kick-off");
    standIn.reset({ tables: { meetings: [] }, users: [] }); // the session and the row are gone
    expect(await rename("old", "Again")).toEqual({ ok: false, error: expect.any(String) });
    expect(titleOf()).toBe("Kick-off");
    expect(store.useMeetingStore.getState().lastError).toBeTruthy();
  });

  it.each([
    ["rename", () => store.useMeetingStore.getState().renameMeeting("old", "Kick-off")],
    ["delete", () => store.useMeetingStore.getState().deleteMeeting("old")],
  ])("a %s that saved answers success even when another read failed meanwhile", async (_, write) => {
    await store.useMeetingStore.getState().loadMeetings();
    const answers = holdAnswers();
    try {
      answers.hold((url) => url.includes("/rest/v1/meetings") && url.includes("id=eq.old"));
      const outcome = write();
      await vi.waitFor(() => expect(answers.count()).toBe(1));
      answers.hold(null);
      expect(await store.useMeetingStore.getState().getMeeting("theirs")).toBeNull();
      answers.release();
      expect(await outcome).toEqual({ ok: true });
    } finally {
      answers.restore();
    }
  });

  it("answers a missing meeting with null and says so", async () => {
    expect(await store.useMeetingStore.getState().getMeeting("theirs")).toBeNull();
    expect(store.useMeetingStore.getState().lastError).toBe("Meeting not found");
    expect((await store.useMeetingStore.getState().getMeeting("new"))?.id).toBe("new");
  });

  it("marks a completed meeting's end and deletes", async () => {
    await store.useMeetingStore.getState().updateMeetingStatus("old", "completed");
    expect(standIn.db.rows("meetings").find((row) => row.id === "old")?.recording_ended_at).toEqual(expect.any(String));
    expect(await store.useMeetingStore.getState().deleteMeeting("old")).toEqual({ ok: true });
    expect(standIn.db.rows("meetings").map((row) => row.id)).not.toContain("old");
  });
});
