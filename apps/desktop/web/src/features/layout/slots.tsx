// The places in the signed-in frame that other feature areas fill: the app layer hands
// AppLayout the components (app/layoutSlots.ts; every place is required there), and the
// frame renders each where it belongs. A slot that fails to load or render is logged and
// left out, so one broken panel never takes the frame down with it.
import { Component, createContext, type ComponentProps, Suspense, useContext, type ComponentType, type ReactNode } from "react";

export interface FeedbackWidgetProps {
  /** The current path with its query. */
  path: string;
  /** The page header's title. */
  title: string;
}

/** The lens of the team-workspace area, which the sidebar's Me / Team toggle follows. */
export interface WorkspaceLens {
  /** The active workspace's lens, read as a hook. */
  useLens: () => "me" | "team";
  setLens: (lens: "me" | "team") => void;
  /** Loads the user's workspaces (when not loaded yet). */
  load: () => void;
}

export interface LayoutSlots {
  /** Above the page header. */
  UpdateBanner: ComponentType;
  /** Replaces the frame's plain page header (title, subtitle and sync indicator). */
  TopBar: ComponentType<{ path: string }>;
  AskDrawer: ComponentType;
  AgentCommandDialog: ComponentType;
  EmailComposer: ComponentType;
  NewRecordingLauncher: ComponentType;
  /** Also shown on the full-screen meeting pages (it hides itself there). */
  ActiveRecordingChip: ComponentType;
  FeedbackWidget: ComponentType<FeedbackWidgetProps>;
  BetaWelcomeDialog: ComponentType;
  /** In the sidebar's Team lens, above the team navigation. */
  TeamSwitcher: ComponentType;
  /** Beside "Shared with me": the number of unseen incoming shares. */
  SharedBadge: ComponentType;
  /** In the sidebar footer above "Sign out" ("Take the tour"). */
  SidebarFooterActions: ComponentType;
  /** Components without output that run effects while the frame is mounted. */
  effects: ComponentType[];
  /** Not a place: where the sidebar's lens comes from. */
  workspaceLens: WorkspaceLens;
}

/** Partial only for a frame rendered without the application (tests of the frame). */
const SlotsContext = createContext<Partial<LayoutSlots>>({});
export const LayoutSlotsProvider = SlotsContext.Provider;

class SlotBoundary extends Component<{ name: string; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }
  componentDidCatch(error: unknown): void {
    console.error(`layout: the ${this.props.name} slot failed`, error);
  }
  render(): ReactNode {
    return this.state.failed ? null : this.props.children;
  }
}

type SlotName = Exclude<keyof LayoutSlots, "effects" | "workspaceLens">;

const NO_WORKSPACE_LENS: WorkspaceLens = { useLens: () => "me", setLens: () => {}, load: () => {} };

/** The workspace lens the app handed in, or one that never leaves "me". */
export function useWorkspaceLensSource(): WorkspaceLens {
  return useContext(SlotsContext).workspaceLens ?? NO_WORKSPACE_LENS;
}
type SlotProps<N extends SlotName> = ComponentProps<NonNullable<LayoutSlots[N]>>;

/** Renders the named slot (nothing when it is empty). */
export function Slot<N extends SlotName>({ name, ...props }: { name: N } & SlotProps<N>) {
  const Filled = useContext(SlotsContext)[name] as ComponentType<Record<string, unknown>> | undefined;
  if (!Filled) return null;
  return (
    <SlotBoundary name={name}>
      <Suspense fallback={null}>
        <Filled {...(props as Record<string, unknown>)} />
      </Suspense>
    </SlotBoundary>
  );
}

/** Whether the named slot is filled. */
export function useHasSlot(name: SlotName): boolean {
  return useContext(SlotsContext)[name] != null;
}

/** Runs the effect components of the slots. */
export function SlotEffects() {
  const effects = useContext(SlotsContext).effects ?? [];
  return (
    <>
      {effects.map((Effect, index) => (
        <SlotBoundary key={index} name={`effects[${index}]`}>
          <Suspense fallback={null}>
            <Effect />
          </Suspense>
        </SlotBoundary>
      ))}
    </>
  );
}
