// The interface's one cache of the user's meetings. Every page that lists, opens,
// creates, renames, deletes or changes the status of a meeting goes through it.
import { useSyncExternalStore } from "react";
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { answerGuard } from "../../lib/lateAnswers";
import { NativeBridge } from "../../native";
import { useAuthStore } from "../../stores/authStore";
import type { Meeting, MeetingKind, MeetingStatus, MeetingVisibility } from "./meetingTypes";

/** What the active workspace contributes to new meetings and to the list's filter. */
export interface MeetingWorkspace {
  activeId: string | null;
  /** The active workspace's default visibility for new meetings, when it has one. */
  defaultVisibility: MeetingVisibility | null;
  /** Whether the active workspace is among the user's workspaces. */
  isMember: boolean;
  /** How many workspaces the user has (the visibility switch needs more than one). */
  workspaceCount: number;
}

/** Where the workspace comes from: read now, and told when it changes (the workspaces load late). */
export interface MeetingWorkspaceSource {
  read: () => MeetingWorkspace;
  subscribe: (onChange: () => void) => () => void;
}

const NO_WORKSPACE: MeetingWorkspace = { activeId: null, defaultVisibility: null, isMember: false, workspaceCount: 0 };
/** Null until the application connects the workspace area (app/seams.ts). */
let workspaceSource: MeetingWorkspaceSource | null = null;
let stopFollowing: () => void = () => {};
/** Views following the workspace: they hear of a change of it, and of a source connected late. */
const workspaceListeners = new Set<() => void>();
const tellWorkspaceListeners = () => workspaceListeners.forEach((listener) => listener());

/** The workspace the meetings area works in now (none before the workspace area is connected). */
export function meetingWorkspace(): MeetingWorkspace {
  return workspaceSource?.read() ?? NO_WORKSPACE;
}

/** The workspace area tells the store which workspace is active (the app wires this). */
export function setMeetingWorkspaceSource(source: MeetingWorkspaceSource | null): void {
  stopFollowing();
  workspaceSource = source;
  stopFollowing = source ? source.subscribe(tellWorkspaceListeners) : () => {};
  tellWorkspaceListeners();
}

/** How many workspaces the user has, kept current in a view. */
export function useMeetingWorkspaceCount(): number {
  return useSyncExternalStore(
    (onChange) => {
      workspaceListeners.add(onChange);
      return () => void workspaceListeners.delete(onChange);
    },
    () => meetingWorkspace().workspaceCount,
  );
}

export function meetingWorkspaceConnected(): boolean {
  return workspaceSource !== null;
}

export interface CreateMeetingOptions {
  title?: string | null;
  kind?: MeetingKind;
  source?: string;
  startsAt?: string;
  description?: string | null;
}

/**
 * What a write answers about itself: a caller shows this, never `lastError`, which another
 * operation may have set meanwhile.
 */
export type MeetingWriteOutcome = { ok: true } | { ok: false; error: string };

interface MeetingState {
  meetings: Meeting[];
  isLoading: boolean;
  lastError: string | null;
  /** A list load answered the list shown (false from the start and after a clear). */
  loaded: boolean;
  /** Why the last list load failed; null once one succeeds. */
  loadError: string | null;
  loadMeetings: () => Promise<void>;
  getMeeting: (id: string) => Promise<Meeting | null>;
  /** Reads the row from the backend (never the cache); fails with the backend's message. */
  fetchMeeting: (id: string) => Promise<Meeting | null>;
  createMeeting: (options?: CreateMeetingOptions) => Promise<Meeting>;
  updateMeetingStatus: (id: string, status: MeetingStatus) => Promise<void>;
  /** A blank or unchanged title sends nothing and answers ok. */
  renameMeeting: (id: string, title: string) => Promise<MeetingWriteOutcome>;
  upsertMeeting: (row: Meeting) => void;
  deleteMeeting: (id: string) => Promise<MeetingWriteOutcome>;
  clear: () => void;
}

const MEETING_LIST_LIMIT = 200;

function replaceOrPrepend(meetings: Meeting[], row: Meeting): Meeting[] {
  const index = meetings.findIndex((meeting) => meeting.id === row.id);
  if (index < 0) return [row, ...meetings];
  const next = meetings.slice();
  next[index] = row;
  return next;
}

async function meetingBeingRecorded(): Promise<string | null> {
  try {
    return await NativeBridge.currentSessionMeetingId();
  } catch {
    return null;
  }
}

/** The meetings the recording area holds now (starting, recording, pausing, ending). */
let recordingsHeld: () => string[] = () => [];

/** The recording area names the meetings it holds: the reaper never closes one of them. */
export function spareFromReaping(held: () => string[]): void {
  recordingsHeld = held;
}

/** Closes the user's stale recordings unless one of `spared` is among them; a failure only logs. */
async function reapStaleRecordings(spared: string[]): Promise<void> {
  // The procedure spares one meeting: with more held at once (an End saving while the
  // next start runs) this load reaps nothing, and a later one does.
  if (spared.length > 1) return;
  try {
    const { error } = await BackendClient.rpc("reap_stale_recordings", spared.length === 1 ? { p_exclude_meeting_id: spared[0] } : {});
    if (error) console.warn("reap_stale_recordings failed", error.message);
  } catch (error) {
    console.warn("reap_stale_recordings failed", errorMessage(error));
  }
}

/**
 * Only the newest list load counts (an unfiltered list read before the workspace was known
 * must not land over the workspace's list), and `clear` (a change of user) voids every
 * read and write still running.
 */
const answers = answerGuard();

export const useMeetingStore = create<MeetingState>((set, get) => ({
  meetings: [],
  isLoading: false,
  lastError: null,
  loaded: false,
  loadError: null,

  loadMeetings: async () => {
    const current = answers.latest();
    set({ isLoading: true, lastError: null });
    // Recordings left in a recording state by a crash or a closed laptop are reaped,
    // but never the one the native side is recording right now, nor one whose start,
    // pause or End is under way here.
    const recording = await meetingBeingRecorded();
    await reapStaleRecordings([...new Set([...(recording ? [recording] : []), ...recordingsHeld()])]);
    let query = BackendClient.from("meetings").select("*").order("created_at", { ascending: false }).limit(MEETING_LIST_LIMIT);
    const workspace = meetingWorkspace().activeId;
    if (workspace) query = query.eq("workspace_id", workspace);
    const { data, error } = await query;
    if (!current()) return;
    if (error) {
      set({ isLoading: false, lastError: error.message, loadError: error.message });
      return;
    }
    set({ isLoading: false, meetings: (data ?? []) as Meeting[], loaded: true, loadError: null });
  },

  getMeeting: async (id) => {
    const cached = get().meetings.find((meeting) => meeting.id === id);
    if (cached) return cached;
    const current = answers.owner();
    try {
      const row = await get().fetchMeeting(id);
      if (!row) {
        if (current()) set({ lastError: "Meeting not found" });
        return null;
      }
      return row;
    } catch (error) {
      if (current()) set({ lastError: errorMessage(error) });
      return null;
    }
  },

  fetchMeeting: async (id) => {
    const current = answers.owner();
    const { data, error } = await BackendClient.from("meetings").select("*").eq("id", id).maybeSingle();
    if (error) throw new Error(error.message);
    if (!data) return null;
    const row = data as Meeting;
    if (current()) set((state) => ({ meetings: replaceOrPrepend(state.meetings, row) }));
    return row;
  },

  createMeeting: async (options = {}) => {
    set({ lastError: null });
    const user = useAuthStore.getState().user;
    if (!user) {
      set({ lastError: "Not signed in" });
      throw new Error("Not signed in");
    }
    const kind = options.kind ?? "meeting";
    const now = new Date().toISOString();
    const workspace = meetingWorkspace();
    const row: Record<string, unknown> = {
      owner_id: user.id,
      title: options.title ?? (kind === "solo" ? "Voice memo" : "Untitled meeting"),
      source: options.source ?? "local",
      kind,
      status: "recording",
      starts_at: options.startsAt ?? now,
      recording_started_at: now,
      description: options.description ?? null,
    };
    if (workspace.defaultVisibility) row.visibility = workspace.defaultVisibility;
    if (workspace.activeId && workspace.isMember) row.workspace_id = workspace.activeId;
    const current = answers.owner();
    const { data, error } = await BackendClient.from("meetings").insert(row).select("*").single();
    if (error || !data) {
      const message = error?.message || "Failed to create meeting";
      if (current()) set({ lastError: message });
      throw new Error(message);
    }
    const created = data as Meeting;
    if (current()) set((state) => ({ meetings: replaceOrPrepend(state.meetings, created) }));
    return created;
  },

  updateMeetingStatus: async (id, status) => {
    const columns: Record<string, unknown> = { status };
    if (status === "completed") columns.recording_ended_at = new Date().toISOString();
    const current = answers.owner();
    try {
      const { data, error } = await BackendClient.from("meetings").update(columns).eq("id", id).select("*").maybeSingle();
      if (!current()) return;
      if (error || !data) {
        set({ lastError: error?.message || "Failed to update meeting" });
        return;
      }
      get().upsertMeeting(data as Meeting);
    } catch (error) {
      if (current()) set({ lastError: errorMessage(error, "Failed to update meeting") });
    }
  },

  renameMeeting: async (id, title) => {
    set({ lastError: null });
    const trimmed = title.trim();
    const previous = get().meetings.find((meeting) => meeting.id === id);
    if (!trimmed || trimmed === previous?.title) return { ok: true };
    const setTitle = (value: string | null) =>
      set((state) => ({
        meetings: state.meetings.map((meeting) => (meeting.id === id ? { ...meeting, title: value } : meeting)),
      }));
    setTitle(trimmed);
    const current = answers.owner();
    const { data, error } = await BackendClient.from("meetings").update({ title: trimmed }).eq("id", id).select("*").maybeSingle();
    if (error || !data) {
      const message = error?.message || "Failed to rename meeting";
      if (current()) {
        setTitle(previous?.title ?? null);
        set({ lastError: message });
      }
      return { ok: false, error: message };
    }
    if (current()) get().upsertMeeting(data as Meeting);
    return { ok: true };
  },

  upsertMeeting: (row) => set((state) => ({ meetings: replaceOrPrepend(state.meetings, row) })),

  deleteMeeting: async (id) => {
    const current = answers.owner();
    const { error } = await BackendClient.from("meetings").delete().eq("id", id);
    if (error) {
      if (current()) set({ lastError: error.message });
      return { ok: false, error: error.message };
    }
    if (current()) set((state) => ({ meetings: state.meetings.filter((meeting) => meeting.id !== id) }));
    return { ok: true };
  },

  clear: () => {
    answers.reset();
    set({ meetings: [], isLoading: false, lastError: null, loaded: false, loadError: null });
  },
}));
