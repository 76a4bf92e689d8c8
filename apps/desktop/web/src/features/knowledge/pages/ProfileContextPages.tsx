import { ArrowLeft, Check, Pencil, Trash2, X } from "lucide-react";
import { useRef, useState } from "react";
import { Link } from "react-router";
import { formatLocalDate } from "../../../lib/dates";
import { useAuthStore, useProfileRead } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Button, Card, Input, ReadView, Spinner } from "../../../ui";
import { profileWrite, ProfileContextView } from "../components/ProfileContextView";
import { updateProfileFacts } from "../profileContextApi";
import { dismissSuggestions, dropSuggestion, keepSuggestion, type PendingFact } from "../profileFacts";
import { useBackNavigation } from "../../../lib/useBackNavigation";

export function ProfileContextPage() {
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6">
      <ProfileContextView />
    </div>
  );
}

export function ProfileContextReviewPage() {
  const back = useBackNavigation("/profile-context");
  const { read, retry } = useProfileRead();
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6">
      <Button variant="ghost" size="sm" className="self-start" onClick={back}>
        <ArrowLeft className="h-4 w-4" aria-hidden />
        Back
      </Button>
      <ReadView read={read} failureTitle="Couldn't load your profile" retry={retry}>
        {(profile) => <SuggestionsToReview pending={profile.profileFactsPending} />}
      </ReadView>
    </div>
  );
}

function SuggestionsToReview({ pending }: { pending: PendingFact[] }) {
  const [busyId, setBusyId] = useState<string | null>(null);
  const [clearing, setClearing] = useState(false);
  // One change at a time on this page, whichever way it is asked for (a button, Enter in an
  // editor, "Dismiss all"); the ref holds before the disabled buttons have rendered.
  const working = useRef(false);
  const locked = busyId !== null || clearing;
  const n = pending.length;

  async function exclusive(begin: () => void, end: () => void, work: () => Promise<boolean>): Promise<boolean> {
    if (working.current) return false;
    working.current = true;
    begin();
    try {
      return await work();
    } finally {
      working.current = false;
      end();
    }
  }

  async function dismissAll() {
    const seen = pending;
    await exclusive(
      () => setClearing(true),
      () => setClearing(false),
      () =>
        profileWrite("Couldn't clear queue", () =>
          updateProfileFacts((stored) => dismissSuggestions(stored, seen, new Date().toISOString())),
        ),
    );
  }

  return (
    <>
      <header className="flex items-start gap-2">
        <div>
          <h1 className="text-2xl font-semibold">
            {n > 0 ? `${n} suggestion${n === 1 ? "" : "s"} to review` : "Nothing to review"}
          </h1>
          <p className="text-sm text-muted">Edit before keeping if anything's slightly off. Dropped facts won't be re-suggested.</p>
        </div>
        {n > 0 && (
          <Button variant="ghost" size="sm" className="ml-auto" disabled={locked} onClick={() => void dismissAll()}>
            Dismiss all
          </Button>
        )}
      </header>
      {n === 0 ? (
        <p className="text-sm text-muted">
          Nothing to review right now. After your next meeting or document analysis, suggestions Velmor picks up will land here
          for you to keep or drop.
        </p>
      ) : (
        pending.map((suggestion) => (
          <SuggestionCard
            key={suggestion.id}
            suggestion={suggestion}
            busy={busyId === suggestion.id}
            locked={locked}
            run={(work) =>
              exclusive(
                () => setBusyId(suggestion.id),
                () => setBusyId(null),
                work,
              )
            }
          />
        ))
      )}
    </>
  );
}

function SuggestionCard({
  suggestion,
  busy,
  locked,
  run,
}: {
  suggestion: PendingFact;
  busy: boolean;
  locked: boolean;
  run: (work: () => Promise<boolean>) => Promise<boolean>;
}) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(suggestion.value);

  const close = () => {
    setDraft(suggestion.value);
    setEditing(false);
  };

  async function keep(value: string) {
    const trimmed = value.trim();
    if (!trimmed) {
      Toasts.warning("Value can't be empty", "Edit it or drop the suggestion.");
      return;
    }
    const ok = await run(() =>
      profileWrite("Couldn't keep fact", () => updateProfileFacts((stored) => keepSuggestion(stored, suggestion, trimmed))),
    );
    if (ok) setEditing(false);
  }

  const drop = () =>
    run(() =>
      profileWrite("Couldn't drop fact", () =>
        updateProfileFacts((stored) => dropSuggestion(stored, suggestion, new Date().toISOString())),
      ),
    );

  return (
    <Card className="flex flex-col gap-2 p-4" data-testid="suggestion">
      <span className="font-mono text-xs uppercase text-muted">{suggestion.key}</span>
      {editing ? (
        <div className="flex items-center gap-2">
          <Input
            autoFocus
            aria-label={`Value of ${suggestion.key}`}
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") void keep(draft);
              if (event.key === "Escape") close();
            }}
          />
          <Button size="sm" disabled={locked || !draft.trim()} onClick={() => void keep(draft)}>
            Save &amp; keep
          </Button>
          <Button size="iconSm" variant="ghost" aria-label="Cancel" onClick={close}>
            <X className="h-4 w-4" aria-hidden />
          </Button>
        </div>
      ) : (
        <p className="text-sm">{suggestion.value}</p>
      )}
      <div className="flex items-center gap-2 text-xs text-muted">
        <span>
          Suggested {formatLocalDate(suggestion.created_at)}
          {suggestion.source_meeting_id ? " · from a meeting" : ""}
          {suggestion.source_doc_id ? " · from a document" : ""}
        </span>
        {!editing && (
          <span className="ml-auto flex gap-1">
            <Button size="sm" title="Keep — adds to your profile" disabled={locked} onClick={() => void keep(suggestion.value)}>
              {busy ? <Spinner className="h-3 w-3" /> : <Check className="h-4 w-4" aria-hidden />}
              Keep
            </Button>
            <Button size="sm" variant="ghost" title="Edit before keeping" disabled={locked} onClick={() => setEditing(true)}>
              <Pencil className="h-4 w-4" aria-hidden />
              Edit
            </Button>
            <Button size="sm" variant="ghost" title="Drop — won't be re-suggested" disabled={locked} onClick={() => void drop()}>
              <Trash2 className="h-4 w-4" aria-hidden />
              Drop
            </Button>
          </span>
        )}
      </div>
    </Card>
  );
}

/** The dashboard's reminder of suggestions waiting for review. */
export function PendingFactsBanner() {
  const n = useAuthStore((state) => state.profile?.profileFactsPending.length ?? 0);
  if (n === 0) return null;
  return (
    <Link to="/profile-context/review" className="flex items-center gap-2 rounded-lg border border-accent/60 px-4 py-3 text-sm">
      <span>
        Velmor picked up {n} new {n === 1 ? "thing" : "things"} about you
      </span>
      <span className="text-muted">· keep, edit, or drop</span>
      <span className="ml-auto font-medium text-accent">Review</span>
    </Link>
  );
}

/** The settings page's card pointing at the profile context page. */
export function YourContextCard() {
  const { read, retry } = useProfileRead();
  return (
    <Card className="flex flex-col gap-2 p-5">
      <h3 className="font-semibold">Your context</h3>
      <p className="text-sm text-muted">
        Your business profile + the facts Velmor has confirmed about you live on a dedicated page. Edit, drop, or review pending
        suggestions there.
      </p>
      <ReadView read={read} compact failureTitle="Couldn't load your profile" retry={retry}>
        {(profile) => {
          const confirmed = Object.keys(profile.profileFacts).length;
          const pending = profile.profileFactsPending.length;
          return (
            <p className="text-sm">
              {confirmed} confirmed{pending > 0 ? ` · ${pending} pending review` : ""}
            </p>
          );
        }}
      </ReadView>
      <Button asChild size="sm" variant="outline" className="self-start">
        <Link to="/profile-context">Open Your context</Link>
      </Button>
    </Card>
  );
}
