import { AlertTriangle, Check, Loader2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { isHttpUrl } from "../../lib/links";
import { openWebLink } from "../../native";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, ReadFailure, Spinner } from "../../ui";
import { connectorLabel, crmConnectors, type CrmConnector } from "../integrations";
import { connectCrmAccount } from "./crmConnect";
import { applyCrmActions, connectedCrms, listMeetingWrites, proposeCrmActions, undoCrmWrite } from "./crmBackend";
import {
  applyToast,
  dropCachedProposal,
  intentLabel,
  isUndoable,
  proposalCountText,
  proposalDescription,
  readCachedProposal,
  writeCachedProposal,
  type CrmProposal,
  type IntegrationWrite,
} from "./crmLogic";

const FOOTNOTE = "Confirming writes all of the above to your CRM, each with a 5-minute undo. Concise summaries only, never the raw transcript.";

export interface CrmPanelProps {
  meetingId: string;
  /** True when the meeting has a summary. */
  ready: boolean;
  /** Connects a CRM (by default through its sign-in, with toasts); the panel re-reads afterwards. */
  connect?: (connectorId: string) => Promise<void>;
  /** The clock the undo window is read on. */
  now?: () => Date;
}

interface CrmRead {
  crms: CrmConnector[];
  writes: IntegrationWrite[];
}

/** The connected CRMs and, when there is one, the meeting's writes. */
async function readCrm(meetingId: string): Promise<CrmRead> {
  const crms = await connectedCrms();
  const writes = crms.length > 0 ? await listMeetingWrites(meetingId) : [];
  return { crms, writes };
}

/** Proposes, confirms and lists the CRM updates a meeting warrants, with a short undo. */
export function CrmPanel({ meetingId, ready, connect = connectCrmAccount, now = () => new Date() }: CrmPanelProps) {
  // A failed read is shown as one, with a retry: no connection and no writes are things the
  // panel only says once it has read them.
  const [read, setRead] = useState<ReadOutcome<CrmRead>>(readLoading);
  const [connecting, setConnecting] = useState<string | null>(null);
  const [proposal, setProposal] = useState<CrmProposal | null>(null);
  const [proposing, setProposing] = useState(false);
  // A proposal that could not be made is not "nothing to log": it says why and can be asked again.
  const [proposalError, setProposalError] = useState<string | null>(null);
  const [proposeAttempt, setProposeAttempt] = useState(0);
  const [applying, setApplying] = useState(false);
  const [undoing, setUndoing] = useState<string | null>(null);
  const attempted = useRef<string | null>(null);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const answers = useAnswerGuard(meetingId);
  const crms = read.state === "ready" ? read.data.crms : [];
  const writes = read.state === "ready" ? read.data.writes : [];

  async function refresh(id: string) {
    const current = answers.latest();
    try {
      const answer = await readCrm(id);
      if (current()) setRead(readReady(answer));
    } catch (error) {
      if (current()) setRead(readFailed(error));
    }
  }

  /** Reads the writes again after a change of them; the connections stay as read. */
  async function refreshWrites(id: string) {
    const current = answers.latest();
    try {
      const rows = await listMeetingWrites(id);
      if (current()) setRead((shown) => (shown.state === "ready" ? readReady({ ...shown.data, writes: rows }) : shown));
    } catch (error) {
      if (current()) setRead(readFailed(error));
    }
  }

  function retry() {
    setRead(readLoading);
    void refresh(meetingId);
  }

  useEffect(() => {
    setRead(readLoading);
    setProposal(null);
    setProposalError(null);
    void refresh(meetingId);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [meetingId]);

  useEffect(() => {
    if (read.state !== "ready" || !ready || crms.length === 0 || writes.length > 0 || attempted.current === meetingId) return;
    attempted.current = meetingId;
    const cached = userId ? readCachedProposal(meetingId, userId) : null;
    if (cached) {
      setProposal(cached);
      return;
    }
    const id = meetingId;
    const current = answers.owner();
    setProposing(true);
    setProposalError(null);
    proposeCrmActions(id)
      .then(async (reply) => {
        if (!current()) return;
        if (reply.already_applied) {
          await refreshWrites(id);
          setProposal({ proposed: [], intents: [] });
        } else {
          setProposal({ proposed: reply.proposed, intents: reply.intents });
          if (userId) writeCachedProposal(id, userId, { proposed: reply.proposed, intents: reply.intents });
        }
      })
      .catch((error: unknown) => {
        if (current()) setProposalError(errorMessage(error));
      })
      .finally(() => current() && setProposing(false));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [read, ready, meetingId, userId, proposeAttempt]);

  function proposeAgain() {
    attempted.current = null;
    setProposalError(null);
    setProposeAttempt((count) => count + 1);
  }

  async function apply() {
    if (!proposal) return;
    const id = meetingId;
    const current = answers.owner();
    setApplying(true);
    let results: { status?: unknown }[];
    try {
      ({ results } = await applyCrmActions(id, proposal.intents));
    } catch (error) {
      if (current()) Toasts.error("Couldn't update CRM", errorMessage(error));
      return;
    } finally {
      if (current()) setApplying(false);
    }
    if (!current()) return;
    // The writes happened: a failed read of them afterwards shows in the panel, not as a failed update.
    await refreshWrites(id);
    if (userId) dropCachedProposal(id, userId);
    if (current()) setProposal(null);
    const toast = applyToast(results as Parameters<typeof applyToast>[0]);
    Toasts[toast.variant](toast.title, toast.description);
  }

  async function undo(write: IntegrationWrite) {
    if (undoing) return;
    const id = meetingId;
    const current = answers.owner();
    setUndoing(write.id);
    try {
      await undoCrmWrite(write.id);
    } catch (error) {
      if (current()) Toasts.error("Couldn't undo", errorMessage(error));
      return;
    } finally {
      if (current()) setUndoing(null);
    }
    if (!current()) return;
    await refreshWrites(id);
    Toasts.success("Undone", `Reverted the ${intentLabel(write.intent_kind)} in ${connectorLabel(write.connector_id)}.`);
  }

  if (read.state === "loading") return null;

  if (read.state === "failed") {
    return (
      <Card data-testid="crm-panel">
        <CardHeader>
          <CardTitle>CRM</CardTitle>
        </CardHeader>
        <CardContent>
          <ReadFailure title="Couldn't load CRM updates" reason={read.error} retry={retry} compact />
        </CardContent>
      </Card>
    );
  }

  if (crms.length === 0) {
    return (
      <Card data-testid="crm-panel">
        <CardHeader>
          <CardTitle>Log this meeting to your CRM</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <p className="text-sm text-muted">
            Connect a CRM and Velmor will propose the contact, activity, and deal updates from each meeting for you to review and confirm — with a 5-minute undo.
            Concise summaries only, never the raw transcript.
          </p>
          {crmConnectors.map((c) => (
            <Button
              key={c.id}
              variant="outline"
              disabled={connecting !== null}
              onClick={async () => {
                setConnecting(c.id);
                try {
                  await connect(c.id);
                  await refresh(meetingId);
                } finally {
                  setConnecting(null);
                }
              }}
            >
              {connecting === c.id && <Spinner className="mr-2" />}
              Connect {c.label}
            </Button>
          ))}
        </CardContent>
      </Card>
    );
  }

  const clock = now();
  return (
    <Card data-testid="crm-panel">
      <CardHeader className="flex flex-row items-center gap-2">
        <CardTitle>CRM</CardTitle>
        {crms.map((c) => (
          <Badge key={c.id} variant="secondary">
            {c.label}
          </Badge>
        ))}
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        {writes.length > 0 ? (
          <ul className="flex flex-col gap-2">
            {writes.map((w) => (
              <li key={w.id} className="flex items-center gap-2" data-testid="crm-write">
                {w.status === "failed" ? <AlertTriangle className="h-4 w-4 text-warning" aria-label="Failed" /> : <Check className="h-4 w-4 text-success" aria-hidden />}
                <span className="flex-1">
                  {connectorLabel(w.connector_id)} · {intentLabel(w.intent_kind)}
                  {w.status === "undone" && <span className="ml-1 text-xs text-muted">undone</span>}
                </span>
                {w.external_url && isHttpUrl(w.external_url) && (
                  <a
                    href={w.external_url}
                    rel="noopener noreferrer"
                    className="text-xs text-accent underline"
                    onClick={(event) => {
                      event.preventDefault();
                      void openWebLink(w.external_url!);
                    }}
                  >
                    View record{" "}
                  </a>
                )}
                {isUndoable(w, clock) && (
                  <Button variant="ghost" size="sm" disabled={undoing !== null} onClick={() => void undo(w)}>
                    Undo
                  </Button>
                )}
              </li>
            ))}
          </ul>
        ) : proposalError ? (
          <ReadFailure title="Couldn't review this meeting for CRM updates" reason={proposalError} retry={proposeAgain} compact />
        ) : proposing ? (
          <p className="flex items-center gap-2 text-muted">
            <Loader2 className="h-4 w-4 animate-spin" aria-hidden /> Reviewing this meeting for CRM updates…
          </p>
        ) : proposal && proposal.proposed.length > 0 ? (
          <>
            <p>{proposalCountText(proposal.proposed.length)}</p>
            <ul className="list-disc pl-5">
              {proposal.proposed.map((p, i) => (
                <li key={i}>{proposalDescription(p)}</li>
              ))}
            </ul>
            <div className="flex gap-2">
              <Button size="sm" disabled={applying} onClick={() => void apply()}>
                {applying && <Loader2 className="h-3 w-3 animate-spin" aria-hidden />}
                Confirm & update CRM
              </Button>
              <Button
                size="sm"
                variant="ghost"
                onClick={() => {
                  if (userId) dropCachedProposal(meetingId, userId);
                  setProposal({ proposed: [], intents: [] });
                }}
              >
                Dismiss
              </Button>
            </div>
            <p className="text-xs text-muted">{FOOTNOTE}</p>
          </>
        ) : proposal ? (
          <p className="text-muted">No CRM updates from this meeting.</p>
        ) : (
          <p className="text-muted">CRM updates will be ready once this meeting's summary is.</p>
        )}
      </CardContent>
    </Card>
  );
}
