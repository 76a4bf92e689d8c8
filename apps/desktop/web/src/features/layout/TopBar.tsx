import { Mic } from "lucide-react";
import { Button } from "../../ui";
import { pageHeaderFor } from "./pageHeaders";
import { SyncStatusPill } from "./SyncStatusPill";

/** Opens the new-recording launcher; the recording area loads on first use, not with the frame. */
function openNewRecording(): void {
  void import("../recording").then((recording) => recording.useNewRecordingStore.getState().open());
}

/** The page header: the title and subtitle of the current path, and the sync indicator. */
export function TopBar({ path }: { path: string }) {
  const header = pageHeaderFor(path);
  return (
    <header className="flex items-start justify-between gap-4 border-b border-border px-8 py-5">
      <div className="min-w-0">
        <h1 className="truncate text-xl font-semibold">{header.title}</h1>
        {header.subtitle && <p className="mt-1 truncate text-sm text-muted">{header.subtitle}</p>}
      </div>
      <div className="flex items-center gap-3">
        <SyncStatusPill />
        <Button variant="accent" size="sm" onClick={openNewRecording}>
          <Mic className="h-4 w-4" aria-hidden /> New recording
        </Button>
      </div>
    </header>
  );
}
