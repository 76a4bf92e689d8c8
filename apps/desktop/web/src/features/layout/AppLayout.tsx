import { Outlet, useLocation } from "react-router";
import { ActiveRecordingChip, NewRecordingLauncher } from "../recording";
import { Sidebar } from "./Sidebar";
import { ToastViewport } from "./ToastViewport";
import { TopBar } from "./TopBar";

/** The frame of the signed-in pages; meeting pages are full-screen without it. */
export function AppLayout() {
  const { pathname } = useLocation();
  if (pathname.startsWith("/meeting/")) {
    return (
      <>
        <Outlet />
        <ActiveRecordingChip />
        <ToastViewport />
      </>
    );
  }
  return (
    <div className="flex h-screen w-full overflow-hidden bg-background text-foreground">
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        <TopBar path={pathname} />
        <main className="min-h-0 flex-1 overflow-y-auto px-8 py-6">
          <Outlet />
        </main>
      </div>
      <NewRecordingLauncher />
      <ActiveRecordingChip />
      <ToastViewport />
    </div>
  );
}
