// The interface's one list of the user's documents, shared by the library, the document
// page, the command palette and the new-recording dialog.
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { answerGuard, type StillCurrent } from "../../lib/lateAnswers";
import type { DocumentRecord } from "./types";

const DOCUMENT_LIST_LIMIT = 200;

/** Null until the application connects the workspace area (app/seams.ts). */
let workspaceSource: (() => string | null) | null = null;

/** The workspace area tells the store which workspace is active (the app wires this). */
export function setDocumentWorkspaceSource(source: (() => string | null) | null): void {
  workspaceSource = source;
}

export function documentWorkspaceConnected(): boolean {
  return workspaceSource !== null;
}

const activeWorkspaceId = () => workspaceSource?.() ?? null;

interface DocumentState {
  /** Newest first. */
  documents: DocumentRecord[];
  isLoading: boolean;
  lastError: string | null;
  /** A load answered the current list (false from the start and after a clear). */
  loaded: boolean;
  loadDocuments: () => Promise<void>;
  /** Replaces the entry with the same id in place, or puts the document first. */
  upsert: (document: DocumentRecord) => void;
  remove: (id: string) => void;
  clear: () => void;
}

/** Bumped by every load and clear: an answer that arrives after a newer one is dropped. */
let generation = 0;
/** Voided by every clear: the list now belongs to another user or workspace. */
const lists = answerGuard();

/**
 * A token of the list as it is now (its user and workspace): work that would add to it
 * (an upload, a document page) lands only while the token holds.
 */
export function documentListToken(): StillCurrent {
  return lists.owner();
}

/**
 * Whether `document` belongs in the list shown now: of the active workspace where both name
 * one, else while the list that `token` was taken from is still the one shown.
 */
export function belongsToShownList(document: DocumentRecord, token: StillCurrent): boolean {
  const workspaceId = activeWorkspaceId();
  if (workspaceId && document.workspace_id) return document.workspace_id === workspaceId;
  return token();
}

export const useDocumentStore = create<DocumentState>((set) => ({
  documents: [],
  isLoading: false,
  lastError: null,
  loaded: false,

  loadDocuments: async () => {
    const mine = ++generation;
    set({ isLoading: true, lastError: null });
    let query = BackendClient.from("documents").select("*").order("created_at", { ascending: false }).limit(DOCUMENT_LIST_LIMIT);
    const workspaceId = activeWorkspaceId();
    if (workspaceId) query = query.eq("workspace_id", workspaceId);
    const { data, error } = await query;
    if (mine !== generation) return;
    if (error) set({ lastError: errorMessage(error), isLoading: false });
    else set({ documents: (data ?? []) as DocumentRecord[], isLoading: false, loaded: true });
  },

  upsert: (document) =>
    set((state) => {
      // Only the active workspace's documents are listed: a page or upload of another one
      // that answers after a switch does not join this list.
      const workspaceId = activeWorkspaceId();
      if (workspaceId && document.workspace_id && document.workspace_id !== workspaceId) return state;
      const at = state.documents.findIndex((existing) => existing.id === document.id);
      if (at < 0) return { documents: [document, ...state.documents] };
      const documents = [...state.documents];
      documents[at] = document;
      return { documents };
    }),

  remove: (id) => set((state) => ({ documents: state.documents.filter((document) => document.id !== id) })),

  clear: () => {
    generation++;
    lists.reset();
    set({ documents: [], lastError: null, isLoading: false, loaded: false });
  },
}));
