// What the assistance surfaces need from other feature areas (the e-mail composer, the
// connected tools, accounts, meetings, tasks, documents, knowledge, notifications, the
// new-recording dialog). The application layer connects them as those areas load, so this
// area imports no other area directly; until an area is connected its harmless default answers.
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

/** A list another area keeps: its items, whether it has loaded, and its loader. */
export interface ListSource<T> {
  items: T[];
  loaded: boolean;
  load: () => void;
}

export interface AssistConnections {
  /** Opens the e-mail composer with a draft; null while no composer is connected. */
  openEmailDraft: ((draft: EmailDraft) => void) | null;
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
  /** The notification bell of the page header. */
  NotificationBell: ComponentType | null;
}

const emptyList = { items: [], loaded: true, load: () => {} };

const DEFAULTS: AssistConnections = {
  openEmailDraft: null,
  loadIntegrations: () => {},
  connectedTools: { loaded: false, connectors: [] },
  firstAccountName: null,
  meetings: emptyList,
  tasks: emptyList,
  documents: emptyList,
  loadEntityGroups: async () => [],
  openNewRecording: () => {},
  NotificationBell: null,
};

/**
 * The connections as a store: an area connects (and keeps its lists current) whenever it
 * loads, and the header, palette and drawer show what it gives from then on.
 */
export const useAssistConnections = create<AssistConnections>(() => DEFAULTS);

/** Connects other areas, or updates what they give (a list that changed). */
export function connectAssist(next: Partial<AssistConnections>): void {
  useAssistConnections.setState(next);
}

export function assistConnections(): AssistConnections {
  return useAssistConnections.getState();
}

/** Back to the defaults (tests). */
export function disconnectAssist(): void {
  useAssistConnections.setState(DEFAULTS, true);
}
