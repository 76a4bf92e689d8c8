// The Google and the Outlook card: one mailbox and calendar each, connected through the
// system browser; they differ only in their words, their scopes and their functions.
import { errorMessage } from "../../../backend/errors";
import type { StillCurrent } from "../../../lib/lateAnswers";
import { useRead } from "../../../lib/read";
import { Toasts } from "../../../stores/toastStore";
import { syncCalendars, useCalendarStore } from "../../calendar";
import { useAccountActionStore } from "../accountActionStore";
import { disconnectGoogle, disconnectOutlook, getGoogleConnection, getOutlookConnection, type MailConnection } from "../connections";
import { toastConnectFailure } from "../connectToasts";
import { connectGoogle, connectOutlook } from "../connect";
import type { ExchangeReply } from "../oauthFlow";
import { canReadMail, canSendMail, scopeBadges, type MailProvider } from "../scopes";
import { ConnectionCard, type CardStatus } from "./ConnectionCard";

interface MailCardWords {
  name: string;
  title: string;
  blurb: string;
  signInHint: string;
  missingSend: string;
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

/** The label the e-mail learning offer names the mailbox by. */
export const LEARNING_LABELS: Record<MailProvider, string> = { google: "Gmail", outlook: "Outlook" };

export function MailAccountCard({ provider }: { provider: MailProvider }) {
  const words = WORDS[provider];
  // Read again whenever an action of this card ends, also one started before the card was shown.
  const finished = useAccountActionStore((state) => state.finished[provider] ?? 0);
  const { read, retry } = useRead(provider, words.read, finished);
  const connection: MailConnection | null = read.state === "ready" ? read.data : null;

  const status: CardStatus = !connection ? "loading" : connection.connected && connection.email ? "connected" : "disconnected";
  const scopes = status === "connected" ? (connection?.scopes ?? []) : [];

  const connect = async (current: StillCurrent) => {
    try {
      const reply = await words.connect();
      if (!current()) return;
      Toasts.success(`${words.name} connected`, `Signed in as ${reply.external_email ?? ""}.`);
      refreshCalendars();
      if (canReadMail(provider, reply.scopes ?? [])) useAccountActionStore.getState().setOffer(provider);
    } catch (error) {
      if (current()) toastConnectFailure(words.name, error);
    }
  };

  const disconnect = async (current: StillCurrent) => {
    try {
      await words.disconnect();
      if (current()) Toasts.success(`${words.name} disconnected`, words.disconnected);
    } catch (error) {
      if (current()) Toasts.error(`Couldn't disconnect ${words.name}`, errorMessage(error));
    }
  };

  return (
    <ConnectionCard
      card={provider}
      failure={read.state === "failed" ? { reason: read.error, retry } : undefined}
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
  );
}
