// The user's workspaces (one personal, any number of teams), which one is active, and the
// lens ("me" or "team") that follows from it. The active workspace scopes the meeting,
// account and document stores; it is remembered per user in local storage.
import { create } from "zustand";
import { errorMessage } from "../../backend/errors";
import { readStored, removeStored, userStorageKey, writeStored, type UserStorageKey } from "../../lib/storage";
import { createWorkspace, listMyWorkspaces, mergeKnowledgeIntoWorkspace, sessionUserId } from "./workspaceApi";
import type { Lens, Workspace } from "./types";

/** Older builds kept one active workspace for everyone under this key. */
const SHARED_ACTIVE_KEY = "velmor.activeWorkspaceId";

export function activeWorkspaceKey(userId: string): UserStorageKey {
  return userStorageKey(SHARED_ACTIVE_KEY, userId);
}

/**
 * The personal workspace: the earliest created of those the user owns (creation times
 * compared as text; one without a time never beats one with it; ties keep list order);
 * without an owned one, the first listed; null for an empty list.
 */
export function personalWorkspaceRule(workspaces: Workspace[]): string | null {
  let personal: Workspace | null = null;
  for (const workspace of workspaces) {
    if (workspace.my_role !== "owner") continue;
    if (!personal) {
      personal = workspace;
      continue;
    }
    const time = workspace.created_at;
    const best = personal.created_at;
    if (time && (!best || time < best)) personal = workspace;
  }
  return personal?.id ?? workspaces[0]?.id ?? null;
}

interface WorkspaceState {
  workspaces: Workspace[];
  activeWorkspaceId: string | null;
  loaded: boolean;
  /** Why the last list of workspaces could not be read; null once one is. */
  loadError: string | null;
  currentUserId: string | null;
  load: (force?: boolean) => Promise<void>;
  setActive: (id: string) => void;
  reset: () => void;
  createTeam: (name: string) => Promise<Workspace>;
  setLens: (lens: Lens) => void;
}

/** Bumped by every reset: a load that began for an earlier user must not land. */
let generation = 0;

export const useWorkspaceStore = create<WorkspaceState>((set, get) => ({
  workspaces: [],
  activeWorkspaceId: null,
  loaded: false,
  loadError: null,
  currentUserId: null,

  load: async (force = false) => {
    const mine = generation;
    const userId = await sessionUserId();
    if (mine !== generation) return;
    const state = get();
    if (state.loaded && !force && userId === state.currentUserId) return;
    if (!userId) {
      set({ workspaces: [], activeWorkspaceId: null, loaded: true, currentUserId: null });
      return;
    }
    let workspaces: Workspace[];
    try {
      workspaces = await listMyWorkspaces();
    } catch (error) {
      console.warn("[workspace] listing the user's workspaces failed", error);
      if (mine === generation) set({ loaded: true, currentUserId: userId, loadError: errorMessage(error) });
      return;
    }
    if (mine !== generation) return;
    removeStored(SHARED_ACTIVE_KEY);
    const stored = readStored(activeWorkspaceKey(userId));
    const active = workspaces.some((workspace) => workspace.id === stored) ? stored : personalWorkspaceRule(workspaces);
    if (active) writeStored(activeWorkspaceKey(userId), active);
    set({ workspaces, activeWorkspaceId: active, loaded: true, currentUserId: userId, loadError: null });
  },

  setActive: (id) => {
    const userId = get().currentUserId;
    if (userId) writeStored(activeWorkspaceKey(userId), id);
    set({ activeWorkspaceId: id });
  },

  reset: () => {
    generation++;
    set({ workspaces: [], activeWorkspaceId: null, loaded: false, currentUserId: null, loadError: null });
  },

  createTeam: async (name) => {
    // A change of user meanwhile leaves the new team to its creator: it is neither made
    // active nor merged into for whoever is signed in now.
    const mine = generation;
    const workspace = await createWorkspace(name);
    if (mine !== generation) return workspace;
    await get().load(true);
    if (mine !== generation) return workspace;
    get().setActive(workspace.id);
    void mergeKnowledgeIntoWorkspace(workspace.id);
    return workspace;
  },

  setLens: (lens) => {
    const target = lens === "me" ? personalWorkspaceId(get()) : (teamsOf(get())[0]?.id ?? null);
    if (target) get().setActive(target);
  },
}));

type Listed = Pick<WorkspaceState, "workspaces" | "activeWorkspaceId">;

/** The active workspace, or null. */
export function activeWorkspace(state: Listed): Workspace | null {
  return state.workspaces.find((workspace) => workspace.id === state.activeWorkspaceId) ?? null;
}

export function personalWorkspaceId(state: Listed): string | null {
  return personalWorkspaceRule(state.workspaces);
}

/** Every workspace but the personal one, in list order. */
export function teamsOf(state: Listed): Workspace[] {
  const personal = personalWorkspaceId(state);
  return state.workspaces.filter((workspace) => workspace.id !== personal);
}

/** "team" while a workspace other than the personal one is active. */
export function lensOf(state: Listed): Lens {
  const active = activeWorkspace(state);
  return active && active.id !== personalWorkspaceId(state) ? "team" : "me";
}
