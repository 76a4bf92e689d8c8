import { Cloud, CloudOff, RefreshCw } from "lucide-react";
import { useSyncStatusStore, type SyncStatus } from "../../stores/syncStatusStore";
import { Button, Popover, PopoverContent, PopoverTrigger, Tooltip } from "../../ui";

const HEADINGS: Record<SyncStatus, string> = {
  online: "All changes synced",
  syncing: "Syncing…",
  offline: "You're offline",
};

export function syncLabel(status: SyncStatus, pendingItems: number): string {
  const base = status === "online" ? "Synced" : status === "syncing" ? `Syncing ${pendingItems}` : "Offline";
  return pendingItems > 0 ? `${base} · ${pendingItems} queued` : base;
}

function lastSyncedText(lastSyncedAt: Date | null, now: number): string {
  if (!lastSyncedAt) return "Never synced";
  const minutes = Math.floor((now - lastSyncedAt.getTime()) / 60_000);
  return `Last synced ${minutes < 1 ? "just now" : `${minutes} min ago`}`;
}

/** The sync indicator of the page header. It simulates sync; nothing else drives it. */
export function SyncStatusPill() {
  const { status, pendingItems, lastSyncedAt, setStatus, setPending, syncNow } = useSyncStatusStore();

  const Icon = status === "offline" ? CloudOff : status === "syncing" ? RefreshCw : Cloud;

  function toggleDemo() {
    if (status === "offline") {
      setStatus("online");
      setPending(0);
    } else {
      setStatus("offline");
      setPending(3);
    }
  }

  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" className="rounded-full">
          <Icon className="h-3.5 w-3.5" aria-hidden />
          {syncLabel(status, pendingItems)}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="flex flex-col gap-2">
        <p className="font-medium">{HEADINGS[status]}</p>
        <p className="text-muted">
          {status === "offline"
            ? `${pendingItems}${pendingItems === 1 ? " item" : " items"} waiting to sync`
            : lastSyncedText(lastSyncedAt, Date.now())}
        </p>
        <p className="text-muted">
          Velmor works offline. Recordings, transcripts, and edits sync automatically when you're back on a network.
        </p>
        <div className="flex gap-2">
          <Button size="sm" onClick={syncNow}>
            Sync now
          </Button>
          <Tooltip content="Demo only · toggle state">
            <Button size="sm" variant="ghost" onClick={toggleDemo}>
              Demo toggle
            </Button>
          </Tooltip>
        </div>
      </PopoverContent>
    </Popover>
  );
}
