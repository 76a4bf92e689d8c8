import { Outlet, useLocation } from "react-router";
import { pageHeaderFor } from "./pageHeaders";
import { Sidebar } from "./Sidebar";
import { LayoutSlotsProvider, Slot, SlotEffects, useHasSlot, type LayoutSlots } from "./slots";
import { TopBar } from "./TopBar";

function Header({ path }: { path: string }) {
  return useHasSlot("TopBar") ? <Slot name="TopBar" path={path} /> : <TopBar path={path} />;
}

/**
 * The overlays the frame gives every page: what the palette, an answer or a page asks for
 * (the Ask drawer and its actions, a drafted e-mail, a new recording) and the recording chip.
 */
function FrameOverlays() {
  return (
    <>
      <Slot name="AskDrawer" />
      <Slot name="AgentCommandDialog" />
      <Slot name="EmailComposer" />
      <Slot name="NewRecordingLauncher" />
      <Slot name="ActiveRecordingChip" />
    </>
  );
}

function Frame() {
  const { pathname, search } = useLocation();
  return (
    <div className="flex h-screen w-full overflow-hidden bg-background text-foreground">
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        <Slot name="UpdateBanner" />
        <Header path={pathname} />
        <main className="min-h-0 flex-1 overflow-y-auto px-8 py-6">
          <Outlet />
        </main>
      </div>
      <FrameOverlays />
      <Slot name="FeedbackWidget" path={`${pathname}${search}`} title={pageHeaderFor(pathname).title} />
      <Slot name="BetaWelcomeDialog" />
    </div>
  );
}

/** The frame of the signed-in pages, with the places other areas fill (see slots.tsx). */
export function AppLayout({ slots }: { slots: LayoutSlots }) {
  return (
    <LayoutSlotsProvider value={slots}>
      <SlotEffects />
      <Frame />
    </LayoutSlotsProvider>
  );
}

/**
 * The full-screen pages (the meeting pages): no sidebar, header or feedback button, but the
 * frame's overlays, so that what is asked for there opens there and not on the next page.
 */
export function FullScreenLayout({ slots }: { slots: LayoutSlots }) {
  return (
    <LayoutSlotsProvider value={slots}>
      <SlotEffects />
      <Outlet />
      <FrameOverlays />
    </LayoutSlotsProvider>
  );
}
