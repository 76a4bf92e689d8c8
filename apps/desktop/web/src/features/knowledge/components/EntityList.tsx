import { ChevronRight } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { userHandle, type UserHandle } from "../../../stores/userHandle";
import {
  Button,
  Card,
  Checkbox,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
  ReadFailure,
  Spinner,
} from "../../../ui";
import { deleteEntities, remainingEntityIds } from "../brainApi";
import { BrainVersion } from "../brainVersion";
import { findDuplicateClusters } from "../duplicates";
import { kindNoun, searchEntries } from "../graphRules";
import { groupEntities } from "../grouping";
import { plural } from "../naming";
import type { GroupedEntity } from "../types";
import { useBrainGraph } from "../useBrainGraph";
import { DuplicatesPanel } from "./DuplicatesPanel";
import { EntityAvatar } from "./EntityIcons";

interface EntityListProps {
  kind: "person" | "company";
  searchPlaceholder: string;
  emptyTitle: string;
  emptyHint: string;
}

export function EntityList({ kind, searchPlaceholder, emptyTitle, emptyHint }: EntityListProps) {
  const { graph, suppressed, loading, failure, retry } = useBrainGraph();
  const [query, setQuery] = useState("");
  const [showDuplicates, setShowDuplicates] = useState(false);
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [confirming, setConfirming] = useState(false);
  const navigate = useNavigate();

  const entries = useMemo(() => groupEntities(graph.entities.filter((entity) => entity.kind === kind)), [graph, kind]);
  // Duplicates are proposed only once the pairs the user dismissed are known.
  const clusters = useMemo(
    () => (suppressed.state === "ready" ? findDuplicateClusters(entries, suppressed.data) : []),
    [entries, suppressed],
  );
  // The search box shows only for longer lists; once it is gone (the list shrank), its text
  // no longer filters, or the rows left would hide behind a search the user cannot see.
  const searchable = entries.length > 5;
  const shown = searchEntries(entries, searchable ? query : "");

  if (loading) return <Spinner className="m-6" />;
  if (failure) return <ReadFailure title="Couldn't load the brain" reason={failure} retry={retry} />;
  if (entries.length === 0) {
    return (
      <Card className="p-6 text-center">
        <p className="text-sm font-medium">{emptyTitle}</p>
        <p className="text-sm text-muted">{emptyHint}</p>
      </Card>
    );
  }

  const allShownSelected = shown.length > 0 && shown.every((entry) => selected.has(entry.id));
  const toggle = (id: string) => {
    const next = new Set(selected);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setSelected(next);
  };
  const leaveSelection = () => {
    setSelecting(false);
    setSelected(new Set());
  };

  return (
    <div className="flex flex-col gap-3">
      {suppressed.state === "failed" && (
        <ReadFailure title="Couldn't check for duplicates" reason={suppressed.error} retry={retry} compact />
      )}
      {clusters.length > 0 && (
        <button type="button" className="self-start text-sm text-accent" onClick={() => setShowDuplicates(!showDuplicates)}>
          {clusters.length} possible duplicate{clusters.length === 1 ? "" : "s"} — {showDuplicates ? "hide" : "review & merge"}
        </button>
      )}
      {showDuplicates && <DuplicatesPanel clusters={clusters} onChanged={() => BrainVersion.getState().bump()} />}
      <div className="flex items-center gap-2 text-sm text-muted">
        <span>
          {selecting ? `${selected.size} selected` : `${entries.length} ${kindNoun(kind, entries.length)}`}
        </span>
        <span className="ml-auto flex gap-1">
          {selecting ? (
            <>
              <Button
                size="sm"
                variant="ghost"
                onClick={() => {
                  const next = new Set(selected);
                  for (const entry of shown) {
                    if (allShownSelected) next.delete(entry.id);
                    else next.add(entry.id);
                  }
                  setSelected(next);
                }}
              >
                {allShownSelected ? "Clear" : "Select all"}
              </Button>
              <Button size="sm" variant="destructive" disabled={selected.size === 0} onClick={() => setConfirming(true)}>
                {" Delete"}
                {selected.size > 0 ? ` ${selected.size}` : ""}
              </Button>
              <Button size="sm" variant="ghost" onClick={leaveSelection}>
                {" Cancel"}
              </Button>
            </>
          ) : (
            <Button size="sm" variant="ghost" onClick={() => setSelecting(true)}>
              {" Select"}
            </Button>
          )}
        </span>
      </div>
      {searchable && (
        <Input value={query} placeholder={searchPlaceholder} onChange={(event) => setQuery(event.target.value)} />
      )}
      {shown.length === 0 ? (
        <p className="text-sm text-muted">No matches for “{query}”.</p>
      ) : (
        <Card className="divide-y divide-border">
          {shown.map((entry) => (
            <EntityRow
              key={entry.id}
              entry={entry}
              selecting={selecting}
              selected={selected.has(entry.id)}
              onPress={() => (selecting ? toggle(entry.id) : navigate(`/entity/${entry.id}`))}
            />
          ))}
        </Card>
      )}
      <DeleteEntitiesDialog
        open={confirming}
        kind={kind}
        // A grouped entry stands for all its members: deleting only the one shown would
        // leave the others to group again under the same name.
        entries={entries.filter((entry) => selected.has(entry.id)).map((entry) => entry.memberIds)}
        onClose={() => setConfirming(false)}
        onDeleted={() => {
          setConfirming(false);
          leaveSelection();
          BrainVersion.getState().bump();
        }}
      />
    </div>
  );
}

function EntityRow({
  entry,
  selecting,
  selected,
  onPress,
}: {
  entry: GroupedEntity;
  selecting: boolean;
  selected: boolean;
  onPress: () => void;
}) {
  return (
    <div
      role="button"
      tabIndex={0}
      className="flex cursor-pointer items-center gap-3 px-4 py-3 hover:bg-surface-raised"
      onClick={onPress}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onPress();
        }
      }}
    >
      {selecting && <Checkbox checked={selected} aria-label={`Select ${entry.name}`} tabIndex={-1} />}
      <EntityAvatar kind={entry.kind} name={entry.name} />
      <div className="flex min-w-0 flex-col">
        <span className="truncate text-sm font-medium">{entry.name}</span>
        <span className="flex gap-2 text-xs text-muted">
          {entry.sources.length > 0 && <span>{plural(entry.sources.length, "meeting")}</span>}
          {entry.facts.length > 0 && <span>{plural(entry.facts.length, "fact")}</span>}
          {entry.aliases.length > 0 && <span>aka {entry.aliases.slice(0, 2).join(", ")}</span>}
        </span>
      </div>
      {!selecting && <ChevronRight className="ml-auto h-4 w-4 text-muted" aria-hidden />}
    </div>
  );
}

/** Entries as the user counts them: one is deleted once none of its stored members is left. */
async function entriesLeft(entries: string[][], deleted: number): Promise<number> {
  const ids = entries.flat();
  if (deleted >= ids.length) return 0;
  const left = await remainingEntityIds(ids);
  return entries.filter((members) => members.some((id) => left.has(id))).length;
}

const entriesNoun = (count: number) => `${count} ${count === 1 ? "entry" : "entries"}`;

/**
 * Tells what the delete did: every entry, some of them, or none. The count is read back
 * and told only while the user who deleted is still signed in (`handle`).
 */
async function reportDeletionOf(entries: string[][], deleted: number, blocked: number, handle: UserHandle | null): Promise<void> {
  if (!handle?.current()) return;
  let left: number;
  try {
    left = await entriesLeft(entries, deleted);
    if (!handle.current()) return;
  } catch (error) {
    if (!handle.current()) return;
    Toasts.warning(
      "Some entries may not have been deleted",
      `Velmor removed ${deleted} of ${entries.flat().length} stored records and couldn't check the rest (${errorMessage(error)}). The list shows what is left.`,
    );
    return;
  }
  const gone = entries.length - left;
  if (gone === 0) {
    Toasts.error("Couldn't delete", `Nothing was deleted: ${left === 1 ? "the entry is" : "the entries are"} still in your brain.`);
    return;
  }
  const blockedNote = blocked > 0 ? `Velmor won't record from ${blocked} ${blocked === 1 ? "email" : "emails"} again.` : undefined;
  if (left === 0) {
    Toasts.success(`Deleted ${entriesNoun(gone)}`, blockedNote);
    return;
  }
  Toasts.warning(
    `Deleted ${gone} of ${entriesNoun(entries.length)}`,
    [`${entriesNoun(left)} couldn't be deleted and ${left === 1 ? "is" : "are"} still listed.`, blockedNote].filter(Boolean).join(" "),
  );
}

function DeleteEntitiesDialog({
  open,
  kind,
  entries,
  onClose,
  onDeleted,
}: {
  open: boolean;
  kind: string;
  /** The entries selected (what the user sees), each as the ids of its stored members. */
  entries: string[][];
  onClose: () => void;
  onDeleted: () => void;
}) {
  const [blockEmails, setBlockEmails] = useState(true);
  const [deleting, setDeleting] = useState(false);
  const count = entries.length;
  const one = count === 1;
  // Every opening asks afresh, starting from the safe choice.
  useEffect(() => {
    if (open) setBlockEmails(true);
  }, [open]);

  async function confirm() {
    setDeleting(true);
    const handle = userHandle();
    try {
      const ids = entries.flat();
      const { deleted, blocked } = await deleteEntities(ids, blockEmails);
      await reportDeletionOf(entries, deleted, blockEmails ? blocked : 0, handle);
      if (handle?.current()) onDeleted();
    } catch (error) {
      if (handle?.current()) Toasts.error("Couldn't delete", errorMessage(error, "Unknown error"));
    } finally {
      setDeleting(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={(next) => !next && !deleting && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>
            Delete {count} {kindNoun(kind, one ? 1 : 2)}?
          </DialogTitle>
          <DialogDescription>
            This permanently removes {one ? "this entry" : "these entries"} and everything Velmor learned about them (facts,
            relationships, and meeting/email links) from your brain. It can't be undone.
          </DialogDescription>
        </DialogHeader>
        <label className="flex items-start gap-2 text-sm">
          <Checkbox checked={blockEmails} onCheckedChange={(value) => setBlockEmails(value === true)} />
          <span>
            Stop recording from their email
            <span className="block text-xs text-muted">
              Velmor won't re-add {one ? "this person" : "these people"} from future email — so they stay gone after you clean
              up.
            </span>
          </span>
        </label>
        <div className="flex justify-end gap-2">
          <Button variant="ghost" disabled={deleting} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="destructive" disabled={deleting} onClick={() => void confirm()}>
            {deleting ? "Deleting…" : `Delete ${count}`}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
