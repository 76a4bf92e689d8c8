// Every runtime seam of the interface, connected in one place: what one area needs of
// another at run time and that no page prop can carry (the header, palette and Ask drawer's
// lists and openers; the account cards' e-mail learning; the stores' active workspace).
// `runtimeSeams` names each with its check; the composition test fails on any left open.
import { connectAssist, unconnectedAssist } from "../features/assist";
import { installCrashReporting } from "../features/crashReports";
import { setDocumentWorkspaceSource, documentWorkspaceConnected, useDocumentStore } from "../features/documents";
import { connectedConnectors, connectIntegrations, connectorCatalog, integrationSlotsConnected, useIntegrationStore } from "../features/integrations";
import { groupEntities, readBrainGraph, useAccountStore } from "../features/knowledge";
import { meetingWorkspaceConnected, setMeetingWorkspaceSource, useMeetingStore } from "../features/meetings";
import { useNewRecordingStore } from "../features/recording";
import { useTaskStore } from "../features/tasks";
import { activeWorkspace, useWorkspaceStore } from "../features/workspaces";
import { crashReporterConnected } from "../lib/crashReporting";
import type { Cleanup, StartupWork } from "../lib/userWork";
import { lazySlot } from "./layoutSlots";

export interface RuntimeSeam {
  name: string;
  connected: () => boolean;
}

/** Every seam, with whether it is connected now. */
export const runtimeSeams: RuntimeSeam[] = [
  // The header, palette and Ask drawer (each of their connections is named when open)
  { name: "assist", connected: () => unconnectedAssist().length === 0 },
  { name: "integrations: e-mail learning panel and offer", connected: integrationSlotsConnected },
  { name: "meetings: active workspace", connected: meetingWorkspaceConnected },
  { name: "documents: active workspace", connected: documentWorkspaceConnected },
  // Where every area's reports go (every window installs it; the main window at the latest here)
  { name: "crash reporting", connected: crashReporterConnected },
];

/** The names of the seams still open (with the assistance connections named one by one). */
export function unconnectedSeams(): string[] {
  const open = runtimeSeams.filter((seam) => !seam.connected()).map((seam) => seam.name);
  return open.flatMap((name) => (name === "assist" ? unconnectedAssist().map((key) => `assist: ${key}`) : [name]));
}

/** A store's list as the assistance surfaces read it, kept current while the store changes. */
function follow<S>(store: { getState: () => S; subscribe: (listener: () => void) => () => void }, share: (state: S) => void): Cleanup {
  share(store.getState());
  return store.subscribe(() => share(store.getState()));
}

function connectWorkspaces(): void {
  setDocumentWorkspaceSource(() => useWorkspaceStore.getState().activeWorkspaceId);
  setMeetingWorkspaceSource({
    read: () => {
      const state = useWorkspaceStore.getState();
      const active = activeWorkspace(state);
      return {
        activeId: state.activeWorkspaceId,
        defaultVisibility: active?.default_meeting_visibility ?? null,
        isMember: active !== null,
        workspaceCount: state.workspaces.length,
      };
    },
    subscribe: (onChange) => useWorkspaceStore.subscribe(onChange),
  });
}

function connectStaticPieces(): void {
  connectIntegrations({
    EmailLearningPanel: lazySlot(() => import("../features/email"), "EmailLearningPanel"),
    EmailLearningOffer: lazySlot(() => import("../features/email"), "EmailLearningOffer"),
  });
  connectAssist({
    // The header's bell belongs to notifications; the header only hosts it.
    NotificationBell: lazySlot(() => import("../features/notifications"), "NotificationBell"),
    // The assistant's drafts open the application's composer.
    openEmailDraft: (draft) =>
      void import("../features/email").then(({ useEmailDraftStore }) =>
        useEmailDraftStore.getState().openDraft({ ...draft, meetingId: draft.meetingId ?? undefined }),
      ),
    openNewRecording: () => useNewRecordingStore.getState().open(),
    loadEntityGroups: async () =>
      groupEntities((await readBrainGraph()).entities).map(({ id, name, kind, aliases }) => ({ id, name, kind, aliases })),
    loadIntegrations: () => void useIntegrationStore.getState().load(),
  });
}

function followStores(): Cleanup[] {
  return [
    follow(useMeetingStore, ({ meetings, loaded, loadError, loadMeetings }) =>
      connectAssist({ meetings: { items: meetings, loaded, error: loadError, load: () => void loadMeetings() } }),
    ),
    follow(useTaskStore, ({ tasks, loaded, lastError, load }) =>
      connectAssist({
        tasks: {
          items: tasks.map(({ id, title, sourceLabel }) => ({ id, title, sourceLabel })),
          loaded,
          error: lastError,
          load: () => void load(),
        },
      }),
    ),
    follow(useDocumentStore, ({ documents, loaded, lastError, loadDocuments }) =>
      connectAssist({
        documents: {
          items: documents.map((document) => ({ id: document.id, name: document.name, summary: document.summary_text, state: document.state })),
          loaded,
          error: lastError,
          load: () => void loadDocuments(),
        },
      }),
    ),
    follow(useAccountStore, ({ accounts }) => connectAssist({ firstAccountName: accounts[0]?.name ?? null })),
    follow(useNewRecordingStore, ({ hosts }) => connectAssist({ newRecordingShown: hosts > 0 })),
    follow(useIntegrationStore, ({ loaded, connectedIds }) =>
      connectAssist({
        connectedTools: {
          loaded,
          connectors: connectedConnectors(connectedIds).map(({ id, label }) => ({
            label,
            actions: connectorCatalog.find((connector) => connector.id === id)?.supports ?? [],
          })),
        },
      }),
    ),
  ];
}

/** Connects every seam; answers what stops following the stores. */
export function connectSeams(): Cleanup {
  installCrashReporting();
  connectWorkspaces();
  connectStaticPieces();
  const stops = followStores();
  return () => stops.forEach((stop) => stop());
}

/** Once per page load in the main window, before anything reads a seam. */
export const seamWork: StartupWork = { start: () => connectSeams() };
