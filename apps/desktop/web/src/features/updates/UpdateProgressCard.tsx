import { Progress, Spinner } from "../../ui";
import { formatMegabytes } from "./updates";
import { useUpdateProgressStore } from "./updateStores";

/** The running install, fixed at the bottom right of every page of the main window. */
export function UpdateProgressCard() {
  const { active, version, downloaded, total, phase } = useUpdateProgressStore();
  if (!active) return null;

  const installing = phase === "installing";
  const percent = total ? Math.min(100, Math.round((downloaded / total) * 100)) : null;
  return (
    <div
      role="status"
      aria-label="Update progress"
      className="fixed bottom-4 right-4 z-50 w-[320px] rounded-xl border border-border bg-surface p-4 shadow-lg"
    >
      <div className="flex items-center gap-2 text-sm font-medium">
        {installing && <Spinner className="h-4 w-4" />}
        {installing ? "Installing update…" : `Downloading Velmor${version ? ` ${version}` : ""}`}
      </div>
      <div className="my-3">
        {installing || percent === null ? (
          <div data-testid="update-progress-pulse" className="h-2 w-full animate-pulse rounded-full bg-accent/60" />
        ) : (
          <Progress value={percent} />
        )}
      </div>
      <div className="flex justify-between gap-2 text-xs text-muted">
        <span>{installing ? "Velmor will restart in a moment." : "Velmor restarts when the download finishes."}</span>
        {!installing && (
          <span className="tabular-nums">
            {percent !== null && total
              ? `${percent}% · ${formatMegabytes(downloaded)}/${formatMegabytes(total)} MB`
              : `${formatMegabytes(downloaded)} MB`}
          </span>
        )}
      </div>
    </div>
  );
}
