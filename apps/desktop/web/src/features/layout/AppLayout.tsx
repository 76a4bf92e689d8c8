import { Outlet, useLocation } from "react-router";
import { AskDrawer, ConfirmActionsDialog, TopBar } from "../assist";
import { pageHeaderFor } from "./pageHeaders";
import { Sidebar } from "./Sidebar";
import { SyncStatusPill } from "./SyncStatusPill";
import { ToastViewport } from "./ToastViewport";

/** The frame of the signed-in pages; meeting pages are full-screen without it. */
export function AppLayout() {
  const { pathname } = useLocation();
  if (pathname.startsWith("/meeting/")) {
    return (
      <>
        <Outlet />
        <ToastViewport />
      </>
    );
  }
  return (
    <div className="flex h-screen w-full overflow-hidden bg-background text-foreground">
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        <TopBar {...pageHeaderFor(pathname)} syncStatus={<SyncStatusPill />} />
        <main className="min-h-0 flex-1 overflow-y-auto px-8 py-6">
          <Outlet />
        </main>
      </div>
      <AskDrawer />
      <ConfirmActionsDialog />
      <ToastViewport />
    </div>
  );
}
