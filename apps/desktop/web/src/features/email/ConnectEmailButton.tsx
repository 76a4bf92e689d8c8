// The composer's small control for connecting a mail account to send from.
import { useState } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { Button, type ButtonSize } from "../../ui";
import { connectGoogle, connectOutlook } from "../integrations";

/** Failures that only mean the user stopped the sign-in: not worth a toast. */
export function isQuietConnectFailure(error: unknown): boolean {
  const message = error instanceof Error ? error.message : "Connection cancelled.";
  return /cancel|timeout|closed|abort/i.test(message);
}

const CHOICES = [
  { name: "Gmail", connect: connectGoogle },
  { name: "Outlook", connect: connectOutlook },
] as const;

export function ConnectEmailButton({ onConnected, size = "sm" }: { onConnected?: () => void; size?: ButtonSize }) {
  const [choosing, setChoosing] = useState(false);
  const [busy, setBusy] = useState(false);

  async function connect(name: string, run: () => Promise<unknown>) {
    setBusy(true);
    try {
      await run();
      Toasts.success("Email connected", `${name} is ready to send from.`);
      onConnected?.();
      setChoosing(false);
    } catch (error) {
      if (!isQuietConnectFailure(error)) Toasts.error("Couldn't connect", errorMessage(error));
    } finally {
      setBusy(false);
    }
  }

  if (!choosing) {
    return (
      <Button size={size} variant="outline" onClick={() => setChoosing(true)}>
        Connect email
      </Button>
    );
  }
  return (
    <span className="inline-flex items-center gap-2 text-sm">
      Connect:
      {CHOICES.map(({ name, connect: run }) => (
        <Button key={name} size={size} variant="outline" disabled={busy} onClick={() => void connect(name, run)}>
          {name}
        </Button>
      ))}
      <Button size={size} variant="ghost" disabled={busy} onClick={() => setChoosing(false)}>
        Cancel
      </Button>
    </span>
  );
}
