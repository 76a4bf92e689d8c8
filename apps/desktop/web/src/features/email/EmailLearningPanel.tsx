// The integration list's e-mail learning card: the switch, the manual sync and the import
// of the mailbox's history.
import { useCallback, useEffect, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { formatLocalDate } from "../../lib/dates";
import { useRead } from "../../lib/read";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ReadView, Switch, Tooltip } from "../../ui";
import { canReadMail, connectGoogle, connectOutlook, getGoogleConnection, getOutlookConnection, useAccountActionStore } from "../integrations";
import { readEmailIngestPrefs, saveEmailIngestPrefs, type EmailIngestPrefs, type MailProvider } from "./emailBackend";
import { drainEmailExtraction, EMAIL_PREFS_CHANGED_EVENT, importMailHistory, mailboxName, syncMailNow } from "./emailLearning";

export interface MailboxState {
  provider: MailProvider;
  connected: boolean;
  /** The grant covers reading the mailbox. */
  hasRead: boolean;
  email: string | null;
}

async function readMailboxes(): Promise<MailboxState[]> {
  const [google, outlook] = await Promise.all([getGoogleConnection(), getOutlookConnection()]);
  return [
    { provider: "google", connected: google.connected, hasRead: canReadMail("google", google.scopes), email: google.email },
    { provider: "outlook", connected: outlook.connected, hasRead: canReadMail("outlook", outlook.scopes), email: outlook.email },
  ];
}

const CONNECT: Record<MailProvider, () => Promise<unknown>> = { google: connectGoogle, outlook: connectOutlook };

/** Mailboxes and the switch's setting, read together: the card needs both to say anything. */
async function readLearningState(): Promise<{ mailboxes: MailboxState[]; prefs: EmailIngestPrefs }> {
  const [mailboxes, prefs] = await Promise.all([readMailboxes(), readEmailIngestPrefs()]);
  return { mailboxes, prefs };
}

export function EmailLearningPanel() {
  // A mailbox connected or disconnected on its card (also from the offer after connecting)
  // ends an action there: the card reads the mailboxes again then.
  const accountsChanged = useAccountActionStore((state) => (state.finished.google ?? 0) + (state.finished.outlook ?? 0));
  const [reconnected, setReconnected] = useState(0);
  const { read, retry, setData } = useRead("mailboxes", readLearningState, `${accountsChanged}:${reconnected}`);
  const mailboxes = read.state === "ready" ? read.data.mailboxes : null;
  const prefs = read.state === "ready" ? read.data.prefs : null;
  const setPrefs = useCallback((next: EmailIngestPrefs) => setData((data) => ({ ...data, prefs: next })), [setData]);
  const [toggling, setToggling] = useState(false);
  const [reconnecting, setReconnecting] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [importing, setImporting] = useState(false);
  const [toggleError, setToggleError] = useState<string | null>(null);
  const [importStatus, setImportStatus] = useState<string | null>(null);
  const [reconnectMessage, setReconnectMessage] = useState<string | null>(null);
  const [syncStatus, setSyncStatus] = useState<string | null>(null);

  // A setting read again after a sync that fails keeps the one shown: the sync said its own.
  const rereadPrefs = useCallback(async () => {
    try {
      setPrefs(await readEmailIngestPrefs());
    } catch (error) {
      console.warn("email learning: setting not read again", errorMessage(error));
    }
  }, [setPrefs]);

  useEffect(() => {
    const onChanged = () => void rereadPrefs();
    window.addEventListener(EMAIL_PREFS_CHANGED_EVENT, onChanged);
    return () => window.removeEventListener(EMAIL_PREFS_CHANGED_EVENT, onChanged);
  }, [rereadPrefs]);

  if (!mailboxes || !prefs) {
    return (
      <ReadView
        read={read}
        compact
        failureTitle="Couldn't load email sync"
        retry={retry}
        loading={<p className="text-sm text-muted">Loading email sync…</p>}
      >
        {() => null}
      </ReadView>
    );
  }

  const connected = mailboxes.filter((mailbox) => mailbox.connected);
  const withoutRead = connected.filter((mailbox) => !mailbox.hasRead);
  const canSync = prefs.enabled && connected.some((mailbox) => mailbox.hasRead);
  const running = syncing || importing;

  async function toggle(enabled: boolean) {
    if (!prefs) return;
    setToggling(true);
    setToggleError(null);
    try {
      await saveEmailIngestPrefs(enabled, prefs.since_days);
      setPrefs({ ...prefs, enabled });
    } catch (error) {
      setToggleError(errorMessage(error, "Couldn't update setting."));
    } finally {
      setToggling(false);
    }
  }

  async function reconnect(provider: MailProvider) {
    setReconnecting(true);
    try {
      await CONNECT[provider]();
      setReconnectMessage(null);
      setReconnected((count) => count + 1);
    } catch {
      // the connect flow reports nothing here; the card stays as it was
    } finally {
      setReconnecting(false);
    }
  }

  async function syncNow() {
    setSyncing(true);
    try {
      const result = await syncMailNow();
      setSyncStatus(result.status);
      setReconnectMessage(result.reconnect);
      if (result.synced) await drainEmailExtraction();
    } finally {
      await rereadPrefs();
      setSyncing(false);
    }
  }

  async function importHistory() {
    setImporting(true);
    try {
      setImportStatus(await importMailHistory(setImportStatus));
    } finally {
      await rereadPrefs();
      setImporting(false);
    }
  }

  return (
    <Card>
      <CardHeader className="flex-row items-start justify-between gap-4">
        <div className="space-y-1">
          <CardTitle>Read my email into Velmor</CardTitle>
          <CardDescription>
            Velmor reads your <strong>Primary inbox and Sent mail</strong> to learn the people you work with and what you
            discuss. Spam, promotions, and newsletters are ignored — never stored. Off by default; nothing is read until you
            turn this on and sync.
          </CardDescription>
        </div>
        <Switch
          aria-label="Read my email into Velmor"
          checked={prefs.enabled}
          disabled={toggling || reconnecting || connected.length === 0}
          onCheckedChange={(enabled) => void toggle(enabled)}
        />
      </CardHeader>
      <CardContent className="space-y-3 text-sm">
        {toggleError && <p className="text-danger">{toggleError}</p>}
        {connected.length === 0 && <p className="text-muted">Connect Gmail or Outlook above to enable email sync.</p>}
        {withoutRead.map((mailbox) => (
          <div key={mailbox.provider} className="flex items-center justify-between gap-3">
            <p className="text-muted">
              {mailboxName(mailbox.provider)} is connected but hasn't granted read access. Reconnect to enable email sync.
            </p>
            <Button size="sm" variant="outline" disabled={reconnecting || toggling} onClick={() => void reconnect(mailbox.provider)}>
              Reconnect {mailboxName(mailbox.provider)}
            </Button>
          </div>
        ))}
        {canSync && (
          <div className="flex flex-wrap items-center gap-2">
            <Button size="sm" variant="outline" disabled={running} onClick={() => void syncNow()}>
              {syncing ? "Syncing…" : "Sync now"}
            </Button>
            <Tooltip content="Import your whole mailbox history (runs in batches; you can re-click to continue)">
              <Button size="sm" variant="outline" disabled={running} onClick={() => void importHistory()}>
                {importing ? "Importing…" : "Import full history"}
              </Button>
            </Tooltip>
            {prefs.last_manual_sync_at && (
              <span className="text-xs text-muted">Last synced {formatLocalDate(prefs.last_manual_sync_at)}</span>
            )}
          </div>
        )}
        {importStatus && <p>{importStatus}</p>}
        {reconnectMessage && <p className="text-warning">{reconnectMessage}</p>}
        {syncStatus && <p>{syncStatus}</p>}
      </CardContent>
    </Card>
  );
}
