// What fills the places of the signed-in frame and the root. A feature plugs a component
// in with one line, loaded from its index on first use:
//   AskDrawer: lazySlot(() => import("../features/assist"), "AskDrawer"),
// Slots left out render nothing.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { TopBar } from "../features/assist";
import type { LayoutSlots } from "../features/layout";
import { loadWorkspaceViews, workspaceLens } from "../features/workspaces";

/**
 * A slot component loaded from a feature's index the first time the frame shows it. It keeps
 * the props of the component it loads, so a slot whose props no longer fit its place fails
 * the type check like an eagerly imported one (`any` only bounds the export: its own props
 * are what the result carries).
 */
export function lazySlot<K extends PropertyKey, M extends { [key in K]: ComponentType<any> }>(load: () => Promise<M>, name: K): LazyExoticComponent<M[K]> {
  return lazy(async () => ({ default: (await load())[name] }));
}

export const layoutSlots: LayoutSlots = {
  // Meetings and live recording: NewRecordingLauncher, ActiveRecordingChip
  NewRecordingLauncher: lazySlot(() => import("../features/recording"), "NewRecordingLauncher"),
  ActiveRecordingChip: lazySlot(() => import("../features/recording"), "ActiveRecordingChip"),

  // Assistance: TopBar, AskDrawer, AgentCommandDialog
  // The header is part of the frame's first paint: loaded with it, not after it.
  TopBar,
  AskDrawer: lazySlot(() => import("../features/assist"), "AskDrawer"),
  AgentCommandDialog: lazySlot(() => import("../features/assist"), "ConfirmActionsDialog"),

  // E-mail: EmailComposer
  EmailComposer: lazySlot(() => import("../features/email"), "GlobalEmailComposer"),

  // Teams: TeamSwitcher, and the lens the sidebar's toggle follows (the stores follow the
  // active workspace through the per-user lifecycle)
  TeamSwitcher: lazySlot(loadWorkspaceViews, "TeamSwitcher"),
  workspaceLens,

  // Sharing: SharedBadge
  SharedBadge: lazySlot(() => import("../features/sharing"), "SharedBadge"),

  // Upkeep: UpdateBanner, FeedbackWidget
  UpdateBanner: lazySlot(() => import("../features/updates"), "UpdateBanner"),
  FeedbackWidget: lazySlot(() => import("../features/feedback"), "FeedbackSlot"),

  // Tours: BetaWelcomeDialog, SidebarFooterActions
  // The beta welcome, followed by the main tour's first automatic start.
  BetaWelcomeDialog: lazySlot(() => import("../features/tours"), "FirstRunGreeting"),
  SidebarFooterActions: lazySlot(() => import("../features/tours"), "TakeTourButton"),

  effects: [],
};

/**
 * Rendered once beside the routes of the main window, on every page: the command palette
 * (which also owns its Ctrl/Cmd+K shortcut), the tour overlay and the update progress card.
 */
export const rootSlots: ComponentType[] = [
  // CommandPalette
  lazySlot(() => import("../features/assist"), "CommandPalette"),

  // TourOverlay
  lazySlot(() => import("../features/tours"), "TourOverlay"),

  // UpdateProgressCard
  lazySlot(() => import("../features/updates"), "UpdateProgressCard"),
];
