// The Google and the Outlook card: one mailbox and calendar each, connected through the
// system browser; they differ only in their words, their scopes and their functions.
import { Suspense, useEffect, useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { syncCalendars, useCalendarStore } from "../../calendar";
import { disconnectGoogle, disconnectOutlook, getGoogleConnection, getOutlookConnection, type MailConnection } from "../connections";
import { toastConnectFailure } from "../connectToasts";
import { useIntegrationSlots } from "../integrationSlots";
import { connectGoogle, connectOutlook, type ExchangeReply } from "../oauthFlow";
import { canReadMail, canSendMail, scopeBadges, type MailProvider } from "../scopes";
import { ConnectionCard, type CardStatus } from "./ConnectionCard";

interface MailCardWords {
  name: string;
  title: string;
  blurb: string;
  signInHint: string;
  missingSend: string;
  learningLabel: string;
  disconnected: string;
  read: () => Promise<MailConnection>;
  connect: () => Promise<ExchangeReply>;
  disconnect: () => Promise<void>;
}

/** Where a Microsoft account's granted apps are revoked. */
const MICROSOFT_ACCOUNT_HOST = "account.microsoft.com";

const WORDS: Record<MailProvider, MailCardWords> = {
  google: {
    name: "Google",
    title: "Google",
    blurb: "Send follow-up emails from your address and create follow-up meetings on your calendar.",
    signInHint: "Sign in to enable Gmail send + Calendar create",
    missingSend: "Gmail send wasn't granted.",
    learningLabel: "Gmail",
    disconnected: "We've forgotten the token and asked Google to revoke it.",
    read: getGoogleConnection,
    connect: connectGoogle,
    disconnect: disconnectGoogle,
  },
  outlook: {
    name: "Outlook",
    title: "Outlook / Microsoft 365",
    blurb:
      "Same capabilities as Google — send from your Outlook account, create events on your Microsoft calendar. Connect either or both.",
    signInHint: "Sign in to enable Outlook send + Calendar create",
    missingSend: "Mail.Send wasn't granted.",
    learningLabel: "Outlook",
    disconnected: `Token forgotten. Visit ${MICROSOFT_ACCOUNT_HOST} to fully revoke if needed.`,
    read: getOutlookConnection,
    connect: connectOutlook,
    disconnect: disconnectOutlook,
  },
};

/** Mirrors the newly connected calendar now, then shows it; failures wait for the next sync. */
export function refreshCalendars(): void {
  syncCalendars()
    .then(() => useCalendarStore.getState().load())
    .catch((error: unknown) => console.warn("calendar sync after connecting failed", error));
}

export function MailAccountCard({ provider }: { provider: MailProvider }) {
  const words = WORDS[provider];
  const EmailLearningOffer = useIntegrationSlots((slots) => slots.EmailLearningOffer);
  const [connection, setConnection] = useState<MailConnection | null>(null);
  const [offerOpen, setOfferOpen] = useState(false);

  const refresh = async () => setConnection(await words.read());
  useEffect(() => {
    void refresh();
  }, [provider]);

  const status: CardStatus = !connection ? "loading" : connection.connected && connection.email ? "connected" : "disconnected";
  const scopes = status === "connected" ? (connection?.scopes ?? []) : [];

  const connect = async () => {
    try {
      const reply = await words.connect();
      Toasts.success(`${words.name} connected`, `Signed in as ${reply.external_email ?? ""}.`);
      await refresh();
      refreshCalendars();
      if (canReadMail(provider, reply.scopes ?? [])) setOfferOpen(true);
    } catch (error) {
      toastConnectFailure(words.name, error);
    }
  };

  const disconnect = async () => {
    try {
      await words.disconnect();
      Toasts.success(`${words.name} disconnected`, words.disconnected);
      await refresh();
    } catch (error) {
      Toasts.error(`Couldn't disconnect ${words.name}`, errorMessage(error));
    }
  };

  return (
    <>
      <ConnectionCard
        title={words.title}
        blurb={words.blurb}
        status={status}
        detail={status === "loading" ? "Checking…" : status === "connected" ? (connection?.email ?? "") : words.signInHint}
        badges={scopeBadges(provider, scopes)}
        warning={
          status === "connected" && !canSendMail(provider, scopes) ? (
            <>
              {words.missingSend} Disconnect and reconnect to grant it — without it, the "Send follow-up email" button can't send
              from your address.
            </>
          ) : undefined
        }
        actions={[
          status === "connected"
            ? { id: "disconnect", label: "Disconnect", variant: "outline", run: disconnect }
            : { id: "connect", label: `Connect ${words.name}`, busyLabel: "Connecting…", run: connect },
        ]}
      />
      {EmailLearningOffer && offerOpen && (
        <Suspense fallback={null}>
          <EmailLearningOffer open={offerOpen} onOpenChange={setOfferOpen} providerLabel={words.learningLabel} />
        </Suspense>
      )}
    </>
  );
}
