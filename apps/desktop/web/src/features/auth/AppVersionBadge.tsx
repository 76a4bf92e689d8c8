import { useEffect, useState } from "react";
import { appVersion, isDesktopShell } from "../../native";

/** "v{version}" of the desktop app, "dev" in a browser, nothing when reading fails. */
export function AppVersionBadge() {
  const [label, setLabel] = useState<string | null>(isDesktopShell() ? null : "dev");
  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    appVersion()
      .then((version) => live && version && setLabel(`v${version}`))
      .catch(() => live && setLabel(null));
    return () => {
      live = false;
    };
  }, []);
  if (!label) return null;
  return <span className="fixed bottom-3 right-4 text-xs text-muted">{label}</span>;
}
