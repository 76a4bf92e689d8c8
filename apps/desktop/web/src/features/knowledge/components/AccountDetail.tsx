import { Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { formatLocalDate } from "../../../lib/dates";
import { Toasts } from "../../../stores/toastStore";
import { Button, Card, Textarea } from "../../../ui";
import { useAccountStore, type Account } from "../accountStore";
import { AccountKnowledgePanel } from "./AccountKnowledgePanel";

function factText(value: unknown): string {
  return typeof value === "string" ? value : JSON.stringify(value);
}

export function AccountDetail({ account }: { account: Account }) {
  const { remove, updateNotes, resolveQuestion } = useAccountStore.getState();
  const [notes, setNotes] = useState(account.notes ?? "");
  // A draft belongs to its account: another account starts from its own stored notes, even
  // when they equal this one's, so a draft can never be saved into the wrong account.
  useEffect(() => setNotes(account.notes ?? ""), [account.id, account.notes]);
  const facts = Object.entries(account.durable_facts);
  const open = account.open_questions.filter((question) => !question.resolved_at);

  return (
    <Card className="flex flex-col gap-5 p-5">
      <header className="flex items-start gap-2">
        <div>
          <h3 className="text-lg font-semibold">{account.name}</h3>
          <p className="text-xs text-muted">
            Created {formatLocalDate(account.created_at)} · Updated {formatLocalDate(account.updated_at)}
          </p>
        </div>
        <Button
          className="ml-auto"
          size="iconSm"
          variant="ghost"
          aria-label="Delete account"
          onClick={async () => {
            if (!window.confirm(`Delete ${account.name}? Linked meetings and documents will be untagged.`)) return;
            if (await remove(account.id)) Toasts.success("Account deleted");
          }}
        >
          <Trash2 className="h-4 w-4" aria-hidden />
        </Button>
      </header>
      <AccountKnowledgePanel accountId={account.id} />
      <section className="flex flex-col gap-2">
        <h4 className="text-sm font-semibold">Durable facts</h4>
        <p className="text-xs text-muted">Extracted by Velmor from prior meetings and documents linked to this account. AI-managed.</p>
        {facts.length === 0 ? (
          <p className="text-sm text-muted">
            Nothing extracted yet. Run a meeting or upload a document with this account tagged and facts will land here.
          </p>
        ) : (
          facts.map(([key, value]) => (
            <p key={key} className="text-sm">
              <span className="mr-2 font-mono text-xs uppercase text-muted">{key}</span>
              {factText(value)}
            </p>
          ))
        )}
      </section>
      <section className="flex flex-col gap-2">
        <h4 className="text-sm font-semibold">Open questions</h4>
        <p className="text-xs text-muted">
          Carry-forward questions from prior meetings/documents. Velmor surfaces these in the next meeting tagged with this account.
        </p>
        {open.length === 0 ? (
          <p className="text-sm text-muted">
            No open questions. They'll appear here as Velmor extracts them from upcoming meetings or documents.
          </p>
        ) : (
          open.map((question) => (
            <div key={question.id} className="flex items-center gap-2 text-sm">
              <span>{question.question}</span>
              <Button size="sm" variant="ghost" className="ml-auto" onClick={() => void resolveQuestion(account.id, question.id)}>
                Mark resolved
              </Button>
            </div>
          ))
        )}
      </section>
      <section className="flex flex-col gap-2">
        <h4 className="text-sm font-semibold">Your notes</h4>
        <p className="text-xs text-muted">Anything you want to remember about this account that the AI shouldn't manage.</p>
        <Textarea
          spellCheck
          value={notes}
          placeholder="Notes the AI should treat as ground truth for this account…"
          onChange={(event) => setNotes(event.target.value)}
        />
        <Button
          size="sm"
          className="self-end"
          disabled={notes === (account.notes ?? "")}
          onClick={async () => {
            // The answer of this save, not `lastError`, which may still hold an earlier failure.
            if (await updateNotes(account.id, notes)) Toasts.success("Notes saved");
          }}
        >
          Save notes
        </Button>
      </section>
    </Card>
  );
}
