import { ArrowLeft, Pencil, Trash2, X } from "lucide-react";
import { useMemo, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { errorMessage } from "../../../backend/errors";
import { formatShortDate } from "../../../lib/dates";
import { Toasts } from "../../../stores/toastStore";
import { stepOf, userHandle, type UserHandle } from "../../../stores/userHandle";
import { Badge, Button, Card, EmptyState, Input, ReadFailure, Spinner } from "../../../ui";
import { deleteEntity, removeFact, splitEntity, updateEntity } from "../brainApi";
import { BrainVersion } from "../brainVersion";
import { EntityAvatar } from "../components/EntityIcons";
import { RelationshipLines } from "../components/EntityLink";
import { entryForId, relationshipsOf } from "../graphRules";
import { groupEntities } from "../grouping";
import { plural } from "../naming";
import type { GroupedEntity } from "../types";
import { useBackNavigation } from "../../../lib/useBackNavigation";
import { useBrainGraph } from "../useBrainGraph";

export function EntityPage() {
  const { id = "" } = useParams();
  const { graph, loading, failure, retry } = useBrainGraph();
  const entry = useMemo(() => entryForId(groupEntities(graph.entities), id), [graph, id]);
  const backTarget = entry?.kind === "company" ? "/relationships?tab=accounts" : "/relationships";
  const back = useBackNavigation(backTarget);

  const backButton = (
    <Button variant="ghost" size="sm" className="self-start" onClick={back}>
      <ArrowLeft className="h-4 w-4" aria-hidden />
      Back
    </Button>
  );
  // A reload after an edit keeps the page (and its edit mode) up; only a first load waits.
  if (loading && !entry) return <Spinner className="m-6" />;
  if (failure) {
    return (
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6">
        {backButton}
        <ReadFailure title="Couldn't load the brain" reason={failure} retry={retry} />
      </div>
    );
  }
  if (!entry) {
    return (
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6">
        {backButton}
        <EmptyState
          title="Not found"
          description="Velmor doesn't know this person or company — the link may be stale, or it was merged into another entity."
        />
      </div>
    );
  }
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-6">
      {backButton}
      <EntityDetail key={entry.id} entry={entry} relationships={relationshipsOf(entry, graph.relationships)} backTarget={backTarget} />
    </div>
  );
}

const BRAIN_EDITS = { updateEntity, deleteEntity, splitEntity, removeFact };
/** The page's edits of the knowledge base, each a step of one user's action. */
type BrainEdits = typeof BRAIN_EDITS;

/** The edits as steps of `handle`'s work: after a change of user none is sent, nor anything after it. */
function editsFor(handle: UserHandle | null): BrainEdits {
  return {
    updateEntity: stepOf(handle, updateEntity),
    deleteEntity: stepOf(handle, deleteEntity),
    splitEntity: stepOf(handle, splitEntity),
    removeFact: stepOf(handle, removeFact),
  };
}

/** A loop over an entry's members that failed after `done` of them were changed. */
class PartlyDone extends Error {
  constructor(
    message: string,
    readonly reason: string,
    readonly done: number,
  ) {
    super(message);
  }
}

/**
 * Runs `step` for each member, one at a time, stopping at the first failure. A failure
 * after some members were changed says how many, in the words of `done` ("3 of 5 records
 * {done}").
 */
async function forEachMember(ids: string[], step: (id: string) => Promise<unknown>, done = "changed"): Promise<void> {
  for (const [index, id] of ids.entries()) {
    try {
      await step(id);
    } catch (error) {
      if (index === 0) throw error;
      const reason = errorMessage(error);
      throw new PartlyDone(`${reason}. ${index} of ${ids.length} records ${done} before it stopped.`, reason, index);
    }
  }
}

/**
 * A rename that failed partway: the members already renamed take their own names back,
 * so no part of the entry groups apart under the new name. Throws what the user is told.
 */
async function undoRenames(error: unknown, entry: GroupedEntity, newName: string, brain: BrainEdits): Promise<never> {
  if (!(error instanceof PartlyDone)) throw error;
  const renamed = entry.memberIds.slice(0, error.done);
  try {
    for (const [index, id] of renamed.entries()) await brain.updateEntity(id, { name: entry.memberNames[index] });
  } catch {
    throw new PartlyDone(
      `${error.reason}. ${renamed.length} of ${entry.memberIds.length} records are now named “${newName}”; the rest are still listed as “${entry.name}”.`,
      error.reason,
      renamed.length,
    );
  }
  throw new Error(`${error.reason}. Nothing was renamed.`);
}

function EntityDetail({
  entry,
  relationships,
  backTarget,
}: {
  entry: GroupedEntity;
  relationships: ReturnType<typeof relationshipsOf>;
  backTarget: string;
}) {
  const navigate = useNavigate();
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState(entry.name);
  const [busy, setBusy] = useState(false);
  const [aliases, setAliases] = useState<Set<string>>(new Set());
  const [factIds, setFactIds] = useState<Set<string>>(new Set());
  const [splitName, setSplitName] = useState("");
  const [confirmDelete, setConfirmDelete] = useState(false);
  const noun = entry.kind === "company" ? "company" : "person";
  const selectedCount = aliases.size + factIds.size;

  const clearSelections = () => {
    setAliases(new Set());
    setFactIds(new Set());
  };

  /**
   * One edit at a time; its failure is toasted with its title, a success reloads everything.
   * A loop over the members that failed partway reloads too, so the page shows what it did.
   */
  async function act(failureTitle: string, work: (brain: BrainEdits) => Promise<void>) {
    setBusy(true);
    // The edit is the user's who made it: after a change of user nothing of it shows.
    const handle = userHandle();
    const asked = () => handle === null || handle.current();
    try {
      await work(editsFor(handle));
      if (!asked()) return;
      clearSelections();
      BrainVersion.getState().bump();
    } catch (error) {
      if (!asked()) return;
      Toasts.error(failureTitle, errorMessage(error));
      if (error instanceof PartlyDone) BrainVersion.getState().bump();
    } finally {
      setBusy(false);
    }
  }

  const rename = () => {
    const trimmed = name.trim();
    if (!trimmed || trimmed === entry.name) return;
    void act("Couldn't rename", async (brain) => {
      // Every member takes the new name: renaming the shown one alone would split the
      // entry in two, the others still grouping under the old name. A member that fails
      // gives the ones already renamed their own names back, so the entry stays whole.
      await forEachMember(entry.memberIds, (memberId) => brain.updateEntity(memberId, { name: trimmed })).catch((error: unknown) =>
        undoRenames(error, entry, trimmed, brain),
      );
      Toasts.success("Renamed");
    });
  };

  const removeAlias = (alias: string) =>
    act("Couldn't remove alias", async (brain) => {
      await forEachMember(entry.memberIds, (memberId) => brain.updateEntity(memberId, { removeAliases: [alias] }), "removed it");
    });

  const split = () => {
    const newName = splitName.trim();
    if (!newName) {
      Toasts.error("Name the split-out person first");
      return;
    }
    void act("Couldn't split", async (brain) => {
      const newId = await brain.splitEntity(entry.id, newName, [...factIds], [...aliases]);
      Toasts.success("Split out", `Moved the selected info into "${newName}".`);
      navigate(`/entity/${newId}`);
    });
  };

  const remove = () =>
    act("Couldn't delete", async (brain) => {
      await forEachMember(entry.memberIds, brain.deleteEntity, "were deleted");
      Toasts.success("Deleted", `Removed ${entry.name} from your brain.`);
      navigate(backTarget);
    });

  const toggle = (set: Set<string>, value: string, apply: (next: Set<string>) => void) => {
    const next = new Set(set);
    if (next.has(value)) next.delete(value);
    else next.add(value);
    apply(next);
  };

  return (
    <>
      <header className="flex items-start gap-3">
        <EntityAvatar kind={entry.kind} name={entry.name} />
        <div className="flex flex-col gap-1">
          {editing ? (
            <form
              className="flex gap-2"
              onSubmit={(event) => {
                event.preventDefault();
                rename();
              }}
            >
              <Input aria-label="Name" value={name} onChange={(event) => setName(event.target.value)} />
              <Button type="submit" size="sm" disabled={busy || !name.trim()}>
                Save
              </Button>
            </form>
          ) : (
            <h1 className="flex items-center gap-2 text-2xl font-semibold">
              {entry.name} <Badge variant="outline">{entry.kind}</Badge>
            </h1>
          )}
          {entry.aliases.length > 0 &&
            (editing ? (
              <div className="flex flex-wrap gap-1">
                {entry.aliases.map((alias) => (
                  <span
                    key={alias}
                    className={`flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs ${
                      aliases.has(alias) ? "border-accent bg-accent/10" : "border-border"
                    }`}
                  >
                    <button type="button" title="Select for split" onClick={() => toggle(aliases, alias, setAliases)}>
                      {alias}
                    </button>
                    <button
                      type="button"
                      title="Remove alias"
                      aria-label={`Remove alias ${alias}`}
                      disabled={busy}
                      onClick={() => void removeAlias(alias)}
                    >
                      <X className="h-3 w-3" aria-hidden />
                    </button>
                  </span>
                ))}
              </div>
            ) : (
              <p className="text-sm text-muted">also known as {entry.aliases.join(", ")}</p>
            ))}
          <p className="text-sm text-muted">
            {plural(entry.sources.length, "meeting")} · {plural(entry.facts.length, "fact")}
          </p>
        </div>
        <div className="ml-auto flex gap-2">
          {editing ? (
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                setEditing(false);
                clearSelections();
              }}
            >
              {" Done"}
            </Button>
          ) : (
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                setName(entry.name);
                setEditing(true);
              }}
            >
              <Pencil className="h-4 w-4" aria-hidden />
              {" Edit"}
            </Button>
          )}
        </div>
      </header>

      {editing && (
        <Card className="flex flex-col gap-2 p-4 text-sm">
          {selectedCount > 0 ? (
            <form
              className="flex flex-wrap items-center gap-2"
              onSubmit={(event) => {
                event.preventDefault();
                split();
              }}
            >
              <span>{selectedCount} selected — split into:</span>
              <Input
                className="max-w-xs"
                placeholder="New person's name"
                value={splitName}
                onChange={(event) => setSplitName(event.target.value)}
              />
              <Button type="submit" size="sm" disabled={busy || !splitName.trim()}>
                {" Split out"}
              </Button>
            </form>
          ) : (
            <p className="text-muted">Tap an alias or fact to select it, then split the wrong ones into a separate person.</p>
          )}
          {confirmDelete ? (
            <div className="flex items-center gap-2">
              <span>Delete this {entry.kind}?</span>
              <Button size="sm" variant="ghost" onClick={() => setConfirmDelete(false)}>
                Cancel
              </Button>
              <Button size="sm" variant="destructive" disabled={busy} onClick={() => void remove()}>
                Confirm
              </Button>
            </div>
          ) : (
            <Button size="sm" variant="ghost" className="self-start text-danger" onClick={() => setConfirmDelete(true)}>
              <Trash2 className="h-4 w-4" aria-hidden />
              {" Delete entity"}
            </Button>
          )}
        </Card>
      )}

      <Card className="flex flex-col gap-2 p-5">
        <h2 className="font-semibold">What Velmor knows</h2>
        <p className="text-sm text-muted">
          Facts extracted across this {noun}'s meetings, each with a confidence score.{" "}
          {editing ? "Tap a fact to select; the × removes it." : "AI-managed."}
        </p>
        {entry.facts.length === 0 ? (
          <p className="text-sm text-muted">
            Nothing extracted yet. As {entry.name} comes up in more meetings, facts will land here automatically.
          </p>
        ) : (
          entry.facts.map((fact) => (
            <div key={fact.id} className="flex items-center gap-2 text-sm">
              {editing && (
                <button
                  type="button"
                  title="Select for split"
                  aria-label={`Select ${fact.claim}`}
                  className={`h-3 w-3 rounded-full border ${factIds.has(fact.id) ? "border-accent bg-accent" : "border-border"}`}
                  onClick={() => toggle(factIds, fact.id, setFactIds)}
                />
              )}
              <span>{fact.claim}</span>
              <span className="text-xs text-muted" title="Confidence">
                {Math.round(fact.confidence * 100)}%
              </span>
              {editing && (
                <button
                  type="button"
                  title="Remove fact"
                  aria-label={`Remove fact ${fact.claim}`}
                  disabled={busy}
                  className="ml-auto"
                  onClick={() => void act("Couldn't remove fact", (brain) => brain.removeFact(fact.id))}
                >
                  <X className="h-3 w-3" aria-hidden />
                </button>
              )}
            </div>
          ))
        )}
      </Card>

      <Card className="flex flex-col gap-2 p-5">
        <h2 className="font-semibold">From these meetings</h2>
        <p className="text-sm text-muted">Every recorded meeting Velmor heard {entry.name} in.</p>
        {entry.sources.length === 0 ? (
          <p className="text-sm text-muted">Origin not recorded yet — populates next time its meetings are processed.</p>
        ) : (
          entry.sources.map((source) => (
            <button
              key={source.meetingId}
              type="button"
              className="flex justify-between rounded-md px-2 py-1 text-left text-sm hover:bg-surface-raised"
              onClick={() => navigate(`/meeting/${source.meetingId}`)}
            >
              <span>{source.title}</span>
              {source.whenMs > 0 && <span className="text-muted">{formatShortDate(source.whenMs)}</span>}
            </button>
          ))
        )}
      </Card>

      {relationships.length > 0 && <RelationshipsCard relationships={relationships} />}
    </>
  );
}

export function RelationshipsCard({ relationships }: { relationships: ReturnType<typeof relationshipsOf> }) {
  return (
    <Card className="flex flex-col gap-1 p-5">
      <h2 className="font-semibold"> Relationships</h2>
      <RelationshipLines relationships={relationships} />
    </Card>
  );
}
