// What the assistance surfaces need from other feature areas (the e-mail composer, the
// connected tools, accounts, meetings, tasks, documents, knowledge, notifications, the
// new-recording dialog). The application layer connects every one of them (app/seams.ts),
// so this area imports no other area directly. A connection nobody made is reported by
// `unconnectedAssist` (the app's composition test) and logs an error when it is used.
import type { ComponentType } from "react";
import { create } from "zustand";
import type { SuggestionConnector } from "./askSuggestions";

export interface EmailDraft {
  to: string | string[];
  subject: string;
  body: string;
  source: string;
  meetingId: string | null;
}

export interface MeetingEntry {
  id: string;
  title: string | null;
  status: string;
}

export interface TaskEntry {
  id: string;
  title: string;
  sourceLabel?: string | null;
}

export interface DocumentEntry {
  id: string;
  name: string;
  summary?: string | null;
  state?: string | null;
}

/** A grouped knowledge entity (a person, company, deal…) with its other names. */
export interface EntityGroupEntry {
  id: string;
  name: string;
  kind: string;
  aliases: string[];
}

/**
 * A list another area keeps: its items, whether a read of it answered, why its last read
 * failed (null when it did not), and its loader. Items of a list not read are not "none".
 */
export interface ListSource<T> {
  items: T[];
  loaded: boolean;
  error: string | null;
  load: () => void;
}

export interface AssistConnections {
  /** Opens the e-mail composer with a draft. */
  openEmailDraft: (draft: EmailDraft) => void;
  /** Loads the connected-tools state (when the Ask drawer opens). */
  loadIntegrations: () => void;
  /** The connected tools in catalogue order, and whether their state has loaded. */
  connectedTools: { loaded: boolean; connectors: SuggestionConnector[] };
  /** The name of the user's first account, if any. */
  firstAccountName: string | null;
  meetings: ListSource<MeetingEntry>;
  tasks: ListSource<TaskEntry>;
  documents: ListSource<DocumentEntry>;
  /** The knowledge entities, grouped; read once per page. */
  loadEntityGroups: () => Promise<EntityGroupEntry[]>;
  /** Opens the new-recording dialog without a default title. */
  openNewRecording: () => void;
  /** Whether a new-recording launcher is mounted where the user is (the dialog would show here). */
  newRecordingShown: boolean;
  /** The notification bell of the page header. */
  NotificationBell: ComponentType;
}

type Name = keyof AssistConnections;

/** Says once, loudly, that a connection is used before the application made it. */
function unconnected(name: Name): () => void {
  let told = false;
  return () => {
    if (!told) console.error(`assist: "${name}" is not connected`);
    told = true;
  };
}

function unconnectedList<T>(name: Name): ListSource<T> {
  return { items: [], loaded: false, error: null, load: unconnected(name) };
}

function unconnectedDefaults(): AssistConnections {
  const bell = unconnected("NotificationBell");
  return {
    openEmailDraft: unconnected("openEmailDraft"),
    loadIntegrations: unconnected("loadIntegrations"),
    connectedTools: { loaded: false, connectors: [] },
    firstAccountName: null,
    meetings: unconnectedList("meetings"),
    tasks: unconnectedList("tasks"),
    documents: unconnectedList("documents"),
    // Not read is no answer: an empty list would show as "no matches".
    loadEntityGroups: async () => {
      unconnected("loadEntityGroups")();
      throw new Error("The knowledge base isn't available yet.");
    },
    openNewRecording: unconnected("openNewRecording"),
    newRecordingShown: false,
    NotificationBell: () => {
      bell();
      return null;
    },
  };
}

const connected = new Set<Name>();

/**
 * The connections as a store: an area connects (and keeps its lists current) whenever it
 * loads, and the header, palette and drawer show what it gives from then on.
 */
export const useAssistConnections = create<AssistConnections>(unconnectedDefaults);

/** Connects other areas, or updates what they give (a list that changed). */
export function connectAssist(next: Partial<AssistConnections>): void {
  for (const name of Object.keys(next) as Name[]) connected.add(name);
  useAssistConnections.setState(next);
}

export function assistConnections(): AssistConnections {
  return useAssistConnections.getState();
}

/** The connections nobody has made yet. */
export function unconnectedAssist(): Name[] {
  return (Object.keys(useAssistConnections.getState()) as Name[]).filter((name) => !connected.has(name));
}

/** Back to unconnected (tests). */
export function disconnectAssist(): void {
  connected.clear();
  useAssistConnections.setState(unconnectedDefaults(), true);
}
