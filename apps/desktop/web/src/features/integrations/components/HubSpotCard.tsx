// The HubSpot card: connect, re-read the CRM into the knowledge base, disconnect.
import { errorMessage } from "../../../backend/errors";
import type { StillCurrent } from "../../../lib/lateAnswers";
import { useRead } from "../../../lib/read";
import { Toasts } from "../../../stores/toastStore";
import { useAccountActionStore } from "../accountActionStore";
import { countSyncedFacts, disconnectHubSpot, getHubSpotConnection, runInitialSync, type CrmConnection } from "../connections";
import { toastConnectFailure } from "../connectToasts";
import { connectHubSpot } from "../connect";
import { ConnectionCard, type CardAction, type CardStatus } from "./ConnectionCard";

/** The first read of a newly connected CRM; its failures stay quiet (a re-sync can retry). */
function readIntoKnowledge(): void {
  runInitialSync("hubspot")
    .then((result) => {
      const facts = countSyncedFacts(result);
      if (facts > 0) Toasts.info("Reading HubSpot into Velmor", `Learned ${facts} facts from your contacts, companies, and deals.`);
    })
    .catch(() => {});
}

export function HubSpotCard() {
  // Read again whenever an action of this card ends, also one started before the card was shown.
  const finished = useAccountActionStore((state) => state.finished.hubspot ?? 0);
  const { read, retry } = useRead("hubspot", getHubSpotConnection, finished);
  const connection: CrmConnection | null = read.state === "ready" ? read.data : null;

  const status: CardStatus = !connection ? "loading" : connection.connected ? "connected" : "disconnected";

  const connect = async (current: StillCurrent) => {
    try {
      const reply = await connectHubSpot();
      if (!current()) return;
      const label = reply.external_account_label;
      Toasts.success("HubSpot connected", label ? `Connected to ${label}.` : "Connected.");
      readIntoKnowledge();
    } catch (error) {
      if (current()) toastConnectFailure("HubSpot", error);
    }
  };

  const resync = async (current: StillCurrent) => {
    try {
      const result = await runInitialSync("hubspot", true);
      if (!current()) return;
      const entry = result.results.find((candidate) => candidate.connector_id === "hubspot");
      if (entry?.skipped) {
        Toasts.info("Nothing to re-sync", `Skipped (${entry.reason || "unknown"}).`);
        return;
      }
      const count = (value: number | undefined) => value ?? 0;
      Toasts.success(
        "HubSpot re-synced",
        `${count(entry?.companies)} companies · ${count(entry?.contacts)} contacts · ${count(entry?.deals)} deals · ${countSyncedFacts(result)} facts learned.`,
      );
    } catch (error) {
      if (current()) Toasts.error("Couldn't re-sync HubSpot", errorMessage(error));
    }
  };

  const disconnect = async (current: StillCurrent) => {
    try {
      await disconnectHubSpot();
      if (current()) Toasts.success("HubSpot disconnected", "We've forgotten the token and asked HubSpot to revoke it.");
    } catch (error) {
      if (current()) Toasts.error("Couldn't disconnect HubSpot", errorMessage(error));
    }
  };

  const actions: CardAction[] =
    status === "connected"
      ? [
          { id: "resync", label: "Re-sync", busyLabel: "Re-syncing…", variant: "outline", run: resync },
          { id: "disconnect", label: "Disconnect", variant: "outline", run: disconnect },
        ]
      : [{ id: "connect", label: "Connect HubSpot", busyLabel: "Connecting…", run: connect }];

  return (
    <ConnectionCard
      card="hubspot"
      failure={read.state === "failed" ? { reason: read.error, retry } : undefined}
      title="HubSpot"
      blurb="Log meeting activity, update deals, and sync contacts to your CRM. Strict mode by default — concise summaries only, never the raw transcript."
      status={status}
      detail={
        status === "loading" ? "Checking…" : status === "connected" ? connection?.label || "Connected" : "Connect to log meetings to HubSpot"
      }
      actions={actions}
    />
  );
}
