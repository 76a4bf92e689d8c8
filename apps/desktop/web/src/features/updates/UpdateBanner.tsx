import { X } from "lucide-react";
import { useRef, useState } from "react";
import { Button, Spinner } from "../../ui";
import { installUpdate } from "./updates";
import { useUpdateBannerStore, useUpdateProgressStore } from "./updateStores";

/** "Velmor v0.4.0 is available." above the page header, until dismissed or installing. */
export function UpdateBanner() {
  const version = useUpdateBannerStore((state) => state.version);
  const dismissed = useUpdateBannerStore((state) => state.dismissed);
  const dismiss = useUpdateBannerStore((state) => state.dismiss);
  const installing = useUpdateProgressStore((state) => state.active);
  const [updating, setUpdating] = useState(false);
  const running = useRef(false);

  if (!version || dismissed || installing) return null;

  async function update() {
    if (running.current) return;
    running.current = true;
    setUpdating(true);
    try {
      await installUpdate();
    } finally {
      running.current = false;
      setUpdating(false);
    }
  }

  return (
    <div role="status" className="flex items-center gap-3 border-b border-border bg-accent/10 px-8 py-2 text-sm">
      <span className="flex-1">
        Velmor <span className="font-medium">v{version}</span> is available.
      </span>
      <Button size="sm" variant="accent" onClick={() => void update()} disabled={updating}>
        {updating && <Spinner className="h-3.5 w-3.5" />}
        {updating ? "Updating…" : "Update now"}
      </Button>
      <Button
        size="iconSm"
        variant="ghost"
        title="Dismiss — update later from Settings"
        aria-label="Dismiss — update later from Settings"
        onClick={dismiss}
      >
        <X className="h-4 w-4" />
      </Button>
    </div>
  );
}
