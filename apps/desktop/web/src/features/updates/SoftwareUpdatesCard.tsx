import { useEffect, useState } from "react";
import { formatAgo } from "../../lib/relativeTime";
import { appVersion, isDesktopShell } from "../../native";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Spinner } from "../../ui";
import { checkForUpdates, installUpdate, type UpdateResult } from "./updates";
import { useInstallRunningStore, useUpdateBannerStore } from "./updateStores";

interface LastCheck {
  result: UpdateResult;
  at: number;
}

/** The status line of the last check made from this card. */
export function lastCheckLine(check: LastCheck | null, now = Date.now()): string {
  if (!check) return "Auto-checked at app launch — click to re-check now.";
  const ago = formatAgo(check.at, now);
  switch (check.result.kind) {
    case "up_to_date":
      return `You're on the latest. Last checked ${ago}.`;
    case "available":
      return `Update ${check.result.version} available — click “Update now”. Last checked ${ago}.`;
    case "error":
      return `Couldn't check (${check.result.message}). Last attempt ${ago}.`;
    case "unsupported":
      return "Updates require the desktop app.";
    default:
      return `Last checked ${ago}.`;
  }
}

function useCurrentVersion(): string {
  const [version, setVersion] = useState(isDesktopShell() ? "…" : "dev");
  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    appVersion().then(
      (value) => live && setVersion(value ?? "unknown"),
      () => live && setVersion("unknown"),
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}

export function SoftwareUpdatesCard() {
  const desktop = isDesktopShell();
  const version = useCurrentVersion();
  const available = useUpdateBannerStore((state) => state.version);
  const [lastCheck, setLastCheck] = useState<LastCheck | null>(null);
  const [checking, setChecking] = useState(false);
  const [updating, setUpdating] = useState(false);
  // An install started elsewhere (the banner) runs, also while it still checks for a
  // recording before its download: no second one from here.
  const installing = useInstallRunningStore((state) => state.running);

  async function check() {
    setChecking(true);
    try {
      const result = await checkForUpdates("manual");
      setLastCheck({ result, at: Date.now() });
    } finally {
      setChecking(false);
    }
  }

  async function update() {
    setUpdating(true);
    try {
      await installUpdate();
    } finally {
      setUpdating(false);
    }
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>Software updates</CardTitle>
        <CardDescription>
          Velmor checks in the background and notifies you — you choose when to install, and nothing restarts
          mid-session.
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="flex items-center gap-2 text-sm">
          Current version <Badge>v{version}</Badge>
        </div>
        <p className="text-sm text-muted">{lastCheckLine(lastCheck)}</p>
        <div className="flex gap-2">
          {available && (
            <Button variant="accent" onClick={() => void update()} disabled={!desktop || updating || installing}>
              {updating && <Spinner className="h-3.5 w-3.5" />}
              {updating ? "Updating…" : `Update to v${available}`}
            </Button>
          )}
          <Button variant="outline" onClick={() => void check()} disabled={!desktop || checking}>
            {checking && <Spinner className="h-3.5 w-3.5" />}
            {checking ? "Checking…" : "Check for updates"}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
