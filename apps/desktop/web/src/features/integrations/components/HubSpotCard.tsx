// The HubSpot card: connect, re-read the CRM into the knowledge base, disconnect.
import { useEffect, useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { countSyncedFacts, disconnectHubSpot, getHubSpotConnection, runInitialSync, type CrmConnection } from "../connections";
import { toastConnectFailure } from "../connectToasts";
import { connectHubSpot } from "../oauthFlow";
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
  const [connection, setConnection] = useState<CrmConnection | null>(null);
  const refresh = async () => setConnection(await getHubSpotConnection());
  useEffect(() => {
    void refresh();
  }, []);

  const status: CardStatus = !connection ? "loading" : connection.connected ? "connected" : "disconnected";

  const connect = async () => {
    try {
      const reply = await connectHubSpot();
      const label = reply.external_account_label;
      Toasts.success("HubSpot connected", label ? `Connected to ${label}.` : "Connected.");
      await refresh();
      readIntoKnowledge();
    } catch (error) {
      toastConnectFailure("HubSpot", error);
    }
  };

  const resync = async () => {
    try {
      const result = await runInitialSync("hubspot", true);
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
      Toasts.error("Couldn't re-sync HubSpot", errorMessage(error));
    }
  };

  const disconnect = async () => {
    try {
      await disconnectHubSpot();
      Toasts.success("HubSpot disconnected", "We've forgotten the token and asked HubSpot to revoke it.");
      await refresh();
    } catch (error) {
      Toasts.error("Couldn't disconnect HubSpot", errorMessage(error));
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
