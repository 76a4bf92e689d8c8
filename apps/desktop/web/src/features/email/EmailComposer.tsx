// The follow-up e-mail composer: recipients, subject, body with the user's signature,
// attachments, the account it leaves from, and the send.
import { Check, FileText, Paperclip, X } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../backend/errors";
import { EdgeNotConnectedError } from "../../backend/providerErrors";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, Label, ReadFailure, ReadView, Spinner, Textarea } from "../../ui";
import { listEmailAttachments, type EmailAttachmentOption } from "../documents";
import { parseAddressList } from "./addresses";
import { pickAttachmentFile, type ComposerAttachment } from "./attachments";
import { PROVIDER_LABEL, sendProblem, sentDescription } from "./composerLogic";
import { ConnectEmailButton } from "./ConnectEmailButton";
import { sendEmail, type MailProvider } from "./emailBackend";
import { RecipientField } from "./RecipientField";
import { loadSendingAccounts, rememberSendProvider, type SendingAccounts } from "./sendingAccounts";
import { appendSignature } from "./signature";

export interface EmailComposerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Addresses separated by commas, semicolons or spaces. */
  to: string;
  subject: string;
  body: string;
  /** What the draft was made from ("this meeting" when absent). */
  source?: string;
  meetingId?: string | null;
  /** Runs after a successful send. */
  onSent?: () => void;
}

function Notice({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div role="status" className="space-y-2 rounded-md border border-warning/40 bg-warning/5 p-3 text-sm">
      <p className="font-medium">{title}</p>
      {children}
    </div>
  );
}

export function EmailComposer({ open, onOpenChange, to, subject, body, source, meetingId, onSent }: EmailComposerProps) {
  const navigate = useNavigate();
  const [toList, setToList] = useState<string[]>([]);
  const [cc, setCc] = useState<string[]>([]);
  const [bcc, setBcc] = useState<string[]>([]);
  const [showCopies, setShowCopies] = useState(false);
  const [subjectText, setSubjectText] = useState("");
  const [bodyText, setBodyText] = useState("");
  const [attachments, setAttachments] = useState<ComposerAttachment[]>([]);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [attachable, setAttachable] = useState<ReadOutcome<EmailAttachmentOption[]>>(readLoading);
  // What the accounts read answered; a failure is shown as one, never as "no account".
  const [accounts, setAccounts] = useState<ReadOutcome<SendingAccounts>>(readLoading);
  const [selected, setSelected] = useState<SendingAccounts["selected"]>(null);
  const [reconnect, setReconnect] = useState<MailProvider | null>(null);
  const [sending, setSending] = useState(false);
  const [picking, setPicking] = useState(false);
  // Answers of an earlier opening never land in a later one.
  const opening = useRef(0);

  function loadAccounts(refresh: boolean) {
    const current = opening.current;
    void loadSendingAccounts(refresh).then(
      (loaded) => {
        if (current !== opening.current) return;
        setAccounts(readReady(loaded));
        setSelected(loaded.selected);
      },
      (error: unknown) => current === opening.current && setAccounts(readFailed(error)),
    );
  }

  function loadAttachable() {
    const current = opening.current;
    listEmailAttachments(meetingId).then(
      (options) => current === opening.current && setAttachable(readReady(options)),
      (error: unknown) => current === opening.current && setAttachable(readFailed(error)),
    );
  }

  useEffect(() => {
    if (!open) return;
    const current = ++opening.current;
    setToList(parseAddressList(to));
    setCc([]);
    setBcc([]);
    setShowCopies(false);
    setSubjectText(subject);
    setBodyText(appendSignature(body, useAuthStore.getState().profile?.emailSignature));
    setReconnect(null);
    setAttachments([]);
    setPickerOpen(false);
    setPicking(false);
    setAccounts(readLoading);
    setSelected(null);
    setAttachable(readLoading);
    loadAccounts(false);
    loadAttachable();
  }, [open, to, subject, body, source, meetingId]);

  function openSettings() {
    onOpenChange(false);
    navigate("/settings");
  }

  async function attachFile() {
    // A file read for an earlier opening belongs to a draft that is gone: it is dropped,
    // and so is its failure.
    const current = opening.current;
    setPicking(true);
    try {
      const attachment = await pickAttachmentFile();
      if (attachment && current === opening.current) setAttachments((attached) => [...attached, attachment]);
    } catch (error) {
      if (current === opening.current) Toasts.error("Couldn't attach that file", errorMessage(error));
    } finally {
      if (current === opening.current) setPicking(false);
    }
  }

  function attachStored(option: EmailAttachmentOption) {
    setAttachments((current) =>
      current.some((entry) => entry.key === option.key) ? current : [...current, { key: option.key, name: option.name, input: option.input }],
    );
  }

  async function send() {
    const trimmedSubject = subjectText.trim();
    const trimmedBody = bodyText.trim();
    const problem = sendProblem({ to: toList, subject: trimmedSubject, body: trimmedBody, hasAccount: selected !== null });
    if (problem || !selected) {
      if (problem) Toasts.warning(...problem);
      return;
    }
    setSending(true);
    // The send is the user's who pressed it: after a change of user nothing of its outcome
    // shows, and their choice of sending account is not kept for the next user.
    const handle = userHandle();
    const asked = () => handle === null || handle.current();
    try {
      const sent = await sendEmail({
        provider: selected.provider,
        to: toList,
        cc,
        bcc,
        subject: trimmedSubject,
        body: trimmedBody,
        meetingId,
        attachments: attachments.map((attachment) => attachment.input),
      });
      if (!asked()) return;
      Toasts.success("Email sent", sentDescription(sent.from, toList.length, cc.length, bcc.length));
      rememberSendProvider(selected.provider);
      onSent?.();
      onOpenChange(false);
    } catch (error) {
      if (!asked()) return;
      if (error instanceof EdgeNotConnectedError) setReconnect(selected.provider);
      else Toasts.error("Couldn't send email", errorMessage(error));
    } finally {
      setSending(false);
    }
  }

  const usable = accounts.state === "ready" ? accounts.data.usable : [];
  const cannotSend = accounts.state === "ready" && accounts.data.cannotSend;
  const settingsButton = (
    <Button size="sm" variant="outline" onClick={openSettings}>
      Open Settings
    </Button>
  );
  let notice: ReactNode = null;
  if (accounts.state === "failed") {
    notice = (
      <ReadFailure
        title="Couldn't load your email accounts"
        reason={accounts.error}
        retry={() => {
          setAccounts(readLoading);
          loadAccounts(false);
        }}
        compact
      />
    );
  } else if (accounts.state === "ready" && usable.length === 0 && !cannotSend) {
    notice = (
      <Notice title="No email account connected">
        <p className="text-muted">Choose Gmail or Outlook to send from your address.</p>
        <ConnectEmailButton onConnected={() => loadAccounts(true)} />
      </Notice>
    );
  } else if (cannotSend) {
    notice = (
      <Notice title="Your connected account can't send email">
        <p className="text-muted">
          Reconnect in Settings → Integrations and allow email sending, or connect a different account. (A Google account
          whose mail runs on another provider, e.g. Microsoft 365, can't send via Gmail — use Outlook for that address.)
        </p>
        {settingsButton}
      </Notice>
    );
  } else if (reconnect) {
    notice = (
      <Notice title={`${PROVIDER_LABEL[reconnect]} needs to be reconnected`}>
        <p className="text-muted">
          The connection lost its permissions or the access was revoked. Reconnect in Settings → Integrations.
        </p>
        {settingsButton}
      </Notice>
    );
  }

  return (
    <Dialog open={open} onOpenChange={(next) => !sending && onOpenChange(next)}>
      <DialogContent
        className="max-h-[90vh] max-w-2xl overflow-y-auto"
        // The recipients come first, whatever notice or account line sits above them.
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          document.getElementById("composer-to")?.focus();
        }}
      >
        <DialogHeader>
          <DialogTitle>Send follow-up email</DialogTitle>
          <DialogDescription>
            Velmor drafted this from <strong className="text-foreground">{source || "this meeting"}</strong>. Edit, then send —
            it leaves your inbox as you.
          </DialogDescription>
        </DialogHeader>
        <fieldset disabled={sending} className="space-y-4">
          {notice}
          {selected && usable.length === 2 && (
            <p className="flex items-center gap-2 text-xs text-muted">
              Sending from <span className="text-foreground">{selected.email}</span> via {PROVIDER_LABEL[selected.provider]}
              <Button
                size="sm"
                variant="ghost"
                onClick={() => setSelected(usable.find((account) => account.provider !== selected.provider) ?? selected)}
              >
                Switch
              </Button>
            </p>
          )}
          {selected && usable.length === 1 && (
            <p className="text-xs text-muted">
              Sending from {selected.email} ({PROVIDER_LABEL[selected.provider]})
            </p>
          )}
          <div className="space-y-2">
            <RecipientField
              id="composer-to"
              label="To"
              addresses={toList}
              onChange={setToList}
              placeholder="dan@example.com — add multiple"
              disabled={sending}
            />
            {!showCopies && (
              <button type="button" className="text-xs text-accent hover:underline" onClick={() => setShowCopies(true)}>
                Cc · Bcc
              </button>
            )}
            {showCopies && (
              <>
                <RecipientField id="composer-cc" label="Cc" hint="Carbon-copy recipients" addresses={cc} onChange={setCc} disabled={sending} />
                <RecipientField
                  id="composer-bcc"
                  label="Bcc"
                  hint="Blind-copy — hidden from other recipients"
                  addresses={bcc}
                  onChange={setBcc}
                  disabled={sending}
                />
              </>
            )}
          </div>
          <div className="space-y-1">
            <Label htmlFor="composer-subject">Subject</Label>
            <Input id="composer-subject" value={subjectText} onChange={(event) => setSubjectText(event.target.value)} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="composer-body">Body</Label>
            <Textarea id="composer-body" rows={12} value={bodyText} onChange={(event) => setBodyText(event.target.value)} />
          </div>
          <div className="space-y-2">
            <div className="flex items-center gap-2">
              <span className="text-sm font-medium">Attachments</span>
              <Button size="sm" variant="outline" aria-expanded={pickerOpen} onClick={() => setPickerOpen(!pickerOpen)}>
                <FileText className="h-3.5 w-3.5" aria-hidden /> From Velmor
              </Button>
              <Button size="sm" variant="outline" disabled={picking} onClick={() => void attachFile()}>
                {picking ? <Spinner className="h-3.5 w-3.5" /> : <Paperclip className="h-3.5 w-3.5" aria-hidden />} Attach file
              </Button>
            </div>
            {attachments.length > 0 && (
              <ul className="flex flex-wrap gap-2" aria-label="Attached">
                {attachments.map((attachment) => (
                  <li key={attachment.key} className="inline-flex items-center gap-1 rounded-md border border-border px-2 py-1 text-xs">
                    {attachment.name}
                    {attachment.sizeLabel && <span className="text-muted">· {attachment.sizeLabel}</span>}
                    <button
                      type="button"
                      aria-label={`Remove ${attachment.name}`}
                      className="text-muted hover:text-foreground"
                      onClick={() => setAttachments((current) => current.filter((entry) => entry.key !== attachment.key))}
                    >
                      <X className="h-3 w-3" aria-hidden />
                    </button>
                  </li>
                ))}
              </ul>
            )}
            {pickerOpen && (
              <div className="rounded-md border border-border p-2">
                <ReadView
                  read={attachable}
                  compact
                  failureTitle="Couldn't load your documents"
                  retry={() => {
                    setAttachable(readLoading);
                    loadAttachable();
                  }}
                >
                  {(options) =>
                    options.length === 0 ? (
                      <p className="text-xs text-muted">No documents in Velmor yet — use “Attach file” to add one from your computer.</p>
                    ) : (
                      <ul className="space-y-1">
                        {options.map((option) => {
                          const added = attachments.some((entry) => entry.key === option.key);
                          return (
                            <li key={option.key}>
                              <button
                                type="button"
                                disabled={added}
                                className="flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-surface-raised disabled:opacity-60"
                                onClick={() => attachStored(option)}
                              >
                                {added ? <Check className="h-3.5 w-3.5 text-success" aria-label="Added" /> : <FileText className="h-3.5 w-3.5" aria-hidden />}
                                <span className="flex-1">{option.name}</span>
                                {option.fromThisMeeting && <span className="text-xs text-muted">this meeting</span>}
                              </button>
                            </li>
                          );
                        })}
                      </ul>
                    )
                  }
                </ReadView>
              </div>
            )}
          </div>
        </fieldset>
        <div className="mt-6 flex justify-end gap-2">
          <Button variant="outline" disabled={sending} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={sending || !selected} onClick={() => void send()}>
            {sending && <Spinner />} {sending ? "Sending…" : "Send email"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
