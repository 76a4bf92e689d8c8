import { Check, Pencil, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../../backend/errors";
import { useProfileRead } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { userHandle } from "../../../stores/userHandle";
import { Badge, Button, Card, Input, ReadView, Textarea } from "../../../ui";
import { saveBusinessContext, updateProfileFacts } from "../profileContextApi";
import { allowAgain, removeFact, setFact } from "../profileFacts";

/**
 * Runs one profile write and toasts its failure with `title`; answers whether it went
 * through for the user who asked (after a change of user nothing shows, whatever happened).
 */
export async function profileWrite(title: string, work: () => Promise<void>): Promise<boolean> {
  const handle = userHandle();
  const asked = () => handle === null || handle.current();
  try {
    await work();
    return asked();
  } catch (error) {
    if (asked()) Toasts.error(title, errorMessage(error));
    return false;
  }
}

export function ProfileContextView() {
  const { read, retry } = useProfileRead();
  return (
    <ReadView read={read} failureTitle="Couldn't load your profile" retry={retry}>
      {(profile) => (
        <div className="flex flex-col gap-4">
          {profile.profileFactsPending.length > 0 && <PendingReviewBanner count={profile.profileFactsPending.length} />}
          <BusinessContextCard stored={typeof profile.businessContext === "string" ? profile.businessContext : null} />
          <ConfirmedFactsCard facts={profile.profileFacts} />
          {profile.profileFactsDismissed.length > 0 && <DroppedFactsCard dropped={profile.profileFactsDismissed} />}
        </div>
      )}
    </ReadView>
  );
}

function PendingReviewBanner({ count }: { count: number }) {
  const navigate = useNavigate();
  return (
    <Card className="flex items-center gap-3 border-accent/60 p-4">
      <div className="flex flex-col">
        <span className="text-sm font-medium">
          {count} new {count === 1 ? "thing" : "things"} Velmor picked up about you
        </span>
        <span className="text-xs text-muted">Edit before keeping if needed. Dropped suggestions won't be re-suggested.</span>
      </div>
      <Button size="sm" className="ml-auto" onClick={() => navigate("/profile-context/review")}>
        Review
      </Button>
    </Card>
  );
}

function BusinessContextCard({ stored }: { stored: string | null }) {
  const [text, setText] = useState(stored ?? "");
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    if (stored !== null) setText(stored);
  }, [stored]);

  async function save() {
    setSaving(true);
    const ok = await profileWrite("Couldn't save business context", () => saveBusinessContext(text));
    setSaving(false);
    if (ok) Toasts.success("Saved", "Threaded into every AI prompt going forward.");
  }

  return (
    <Card className="flex flex-col gap-2 p-5">
      <h2 className="font-semibold">Business context</h2>
      <p className="text-sm text-muted">
        Tell Velmor about your business in your own words. We use this on every meeting summary, every set of suggested
        questions, and every live AI answer.
      </p>
      <Textarea
        spellCheck
        rows={6}
        value={text}
        placeholder="What do you sell, who do you sell to, what's your pitch, what objections come up most often, anything you'd want a new colleague to read on day one. The more concrete, the better."
        onChange={(event) => setText(event.target.value)}
      />
      <div className="flex items-center gap-2 text-xs text-muted">
        <span>{text.length} characters · saved as part of your profile, never shared with other users.</span>
        <Button size="sm" className="ml-auto" disabled={saving || text === (stored ?? "")} onClick={() => void save()}>
          Save
        </Button>
      </div>
    </Card>
  );
}

function ConfirmedFactsCard({ facts }: { facts: Record<string, string> }) {
  const entries = Object.entries(facts);
  return (
    <Card className="flex flex-col gap-2 p-5">
      <h2 className="font-semibold">What Velmor knows about you</h2>
      <p className="text-sm text-muted">
        Confirmed facts threaded into every AI prompt. Click any value to edit it. Removing a fact also stops the AI from
        re-suggesting it.
      </p>
      {entries.length === 0 ? (
        <p className="text-sm text-muted">
          Nothing yet. Run a meeting or upload a document and Velmor will start suggesting facts here for you to confirm.
        </p>
      ) : (
        entries.map(([key, value]) => <ConfirmedFactRow key={key} factKey={key} value={value} />)
      )}
    </Card>
  );
}

function ConfirmedFactRow({ factKey, value }: { factKey: string; value: string }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(value);
  const [saving, setSaving] = useState(false);
  const [removing, setRemoving] = useState(false);

  async function save() {
    const trimmed = draft.trim();
    if (!trimmed) {
      Toasts.warning("Value can't be empty", "Edit it or remove the fact.");
      return;
    }
    setSaving(true);
    const ok = await profileWrite("Couldn't save", () => updateProfileFacts((stored) => setFact(stored, factKey, trimmed)));
    setSaving(false);
    if (ok) setEditing(false);
  }

  const cancel = () => {
    setDraft(value);
    setEditing(false);
  };

  // One removal at a time: a second press would append the fact to the dropped list again.
  async function remove() {
    setRemoving(true);
    await profileWrite("Couldn't drop fact", () => updateProfileFacts((stored) => removeFact(stored, factKey, new Date().toISOString())));
    setRemoving(false);
  }

  return (
    <div className="flex items-center gap-3 text-sm">
      <span className="w-40 shrink-0 font-mono text-xs uppercase text-muted">{factKey}</span>
      {editing ? (
        <>
          <Input
            autoFocus
            aria-label={`Value of ${factKey}`}
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") void save();
              if (event.key === "Escape") cancel();
            }}
          />
          <Button size="iconSm" variant="ghost" aria-label="Save" disabled={saving || !draft.trim()} onClick={() => void save()}>
            <Check className="h-4 w-4" aria-hidden />
          </Button>
          <Button size="iconSm" variant="ghost" aria-label="Cancel" onClick={cancel}>
            <X className="h-4 w-4" aria-hidden />
          </Button>
        </>
      ) : (
        <>
          <button type="button" title="Click to edit" className="text-left" onClick={() => setEditing(true)}>
            {value}
          </button>
          <Button size="iconSm" variant="ghost" aria-label="Edit" title="Edit" onClick={() => setEditing(true)}>
            <Pencil className="h-3 w-3" aria-hidden />
          </Button>
          <Button size="sm" variant="ghost" className="ml-auto" disabled={removing} onClick={() => void remove()}>
            Remove (also stops re-suggestion)
          </Button>
        </>
      )}
    </div>
  );
}

function DroppedFactsCard({ dropped }: { dropped: Array<{ key: string; value: string; dismissed_at: string }> }) {
  const [open, setOpen] = useState(false);
  return (
    <Card className="flex flex-col gap-2 p-5">
      <div className="flex items-center gap-2">
        <h2 className="font-semibold">Dropped suggestions</h2>
        <Badge variant="secondary">{dropped.length}</Badge>
        <Button size="sm" variant="ghost" className="ml-auto" onClick={() => setOpen(!open)}>
          {open ? "Hide" : "Show"}
        </Button>
      </div>
      <p className="text-sm text-muted">
        Things you've removed. Velmor won't re-suggest these. Allow one back if your situation changes.
      </p>
      {open &&
        dropped.map((fact, index) => (
          <div key={`${fact.key}-${index}`} className="flex items-center gap-3 text-sm">
            <span className="w-40 shrink-0 font-mono text-xs uppercase text-muted">{fact.key}</span>
            <span className="line-through">{fact.value}</span>
            <Button
              size="sm"
              variant="ghost"
              className="ml-auto"
              onClick={() => void profileWrite("Couldn't allow", () => updateProfileFacts((stored) => allowAgain(stored, fact, index)))}
            >
              Allow again
            </Button>
          </div>
        ))}
    </Card>
  );
}
