import { Mic, Sparkles } from "lucide-react";
import { Suspense } from "react";
import { Button } from "../../../ui";
import { pageHeaderFor, SyncStatusPill } from "../../layout";
import { useAskDrawerStore } from "../askDrawerStore";
import { assistConnections, useAssistConnections } from "../connections";
import { TopBarSearch } from "./TopBarSearch";

/**
 * The page header: the page's title and subtitle, the search (on wide screens), the sync
 * indicator, the notification bell, "Ask Velmor" and "Record".
 */
export function TopBar({ path }: { path: string }) {
  const { title, subtitle } = pageHeaderFor(path);
  const openDrawer = useAskDrawerStore((state) => state.openDrawer);
  const NotificationBell = useAssistConnections((state) => state.NotificationBell);
  return (
    <header className="flex items-center justify-between gap-4 border-b border-border px-8 py-5">
      <div className="min-w-0">
        <h1 className="truncate text-xl font-semibold">{title}</h1>
        {subtitle && <p className="mt-1 truncate text-sm text-muted">{subtitle}</p>}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        <div className="hidden lg:block">
          <TopBarSearch />
        </div>
        <SyncStatusPill />
        <span data-tour="topbar-notifications">
          <Suspense fallback={null}>
            <NotificationBell />
          </Suspense>
        </span>
        <Button variant="outline" size="sm" data-tour="topbar-ask" onClick={openDrawer}>
          <Sparkles className="h-4 w-4" aria-hidden /> Ask Velmor
        </Button>
        <Button size="sm" data-tour="topbar-record" onClick={() => assistConnections().openNewRecording()}>
          <Mic className="h-4 w-4" aria-hidden /> Record
        </Button>
      </div>
    </header>
  );
}
