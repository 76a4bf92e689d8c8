import { useState } from "react";
import { useNavigate } from "react-router";
import { Button, Card, Checkbox } from "../../../ui";
import { Toasts } from "../../../stores/toastStore";
import { stepOf, userHandle } from "../../../stores/userHandle";
import { mergeEntities, suppressDuplicate } from "../brainApi";
import { clusterKey, dismissCluster, mergeIntoSurvivor } from "../mergeDuplicates";
import { FactLine } from "./FactLine";
import type { GroupedEntity } from "../types";

interface PanelProps {
  clusters: GroupedEntity[][];
  /** Runs after every merge or dismissal, whether it went through or not. */
  onChanged: () => void;
}

export function DuplicatesPanel({ clusters, onChanged }: PanelProps) {
  if (clusters.length === 0) return null;
  return (
    <section className="flex flex-col gap-3" aria-label="Possible duplicates">
      <div>
        <h3 className="text-sm font-semibold">
          Possible duplicates{clusters.length > 1 ? ` · ${clusters.length} groups` : ""}
        </h3>
        <p className="text-sm text-muted">
          Velmor found entries that might be the same. Pick the one to keep and merge the rest — nothing happens until you
          confirm.
        </p>
      </div>
      {clusters.map((cluster) => (
        <DuplicateClusterCard key={clusterKey(cluster)} cluster={cluster} onChanged={onChanged} />
      ))}
    </section>
  );
}

function DuplicateClusterCard({ cluster, onChanged }: { cluster: GroupedEntity[]; onChanged: () => void }) {
  const [survivorId, setSurvivorId] = useState(cluster[0].id);
  const [ticked, setTicked] = useState(() => new Set(cluster.map((entry) => entry.id)));
  const [open, setOpen] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [hidden, setHidden] = useState(false);
  if (hidden) return null;

  const survivor = cluster.find((entry) => entry.id === survivorId) ?? cluster[0];
  const mergeable = cluster.filter((entry) => entry.id !== survivor.id && ticked.has(entry.id));
  const noun = cluster[0].kind === "company" ? "company" : "person";

  // A merge or dismissal is the user's who asked: after a change of user no further step
  // is sent and nothing of it shows.
  async function merge() {
    setBusy(true);
    const n = mergeable.length;
    const handle = userHandle();
    const result = await mergeIntoSurvivor(survivor, mergeable, stepOf(handle, mergeEntities));
    setBusy(false);
    if (handle && !handle.current()) return;
    if (result.ok) Toasts.success(`Merged ${n} ${n === 1 ? "entry" : "entries"} into ${survivor.name}`);
    else Toasts.error("Couldn't merge", result.error);
    onChanged();
  }

  async function dismiss() {
    setHidden(true);
    const handle = userHandle();
    const result = await dismissCluster(
      cluster.map((entry) => entry.id),
      stepOf(handle, suppressDuplicate),
    );
    if (handle && !handle.current()) return;
    if (!result.ok) Toasts.error("Couldn't dismiss", result.error);
    onChanged();
  }

  return (
    <Card className="flex flex-col gap-2 p-4" data-testid="duplicate-cluster">
      <p className="text-xs font-medium uppercase text-muted">Possibly the same {noun}</p>
      {cluster.map((entry) => {
        const isSurvivor = entry.id === survivor.id;
        const empty = entry.facts.length === 0 && entry.sources.length === 0;
        return (
          <div key={entry.id} className="flex flex-col gap-1">
            <div className="flex items-center gap-3 text-sm">
              <input
                type="radio"
                name={`survivor-${cluster[0].id}`}
                title="Keep this one"
                aria-label={`Keep ${entry.name}`}
                checked={isSurvivor}
                onChange={() => setSurvivorId(entry.id)}
              />
              <span className="font-medium">{entry.name}</span>
              <button
                type="button"
                className="text-xs text-muted hover:underline disabled:no-underline disabled:opacity-60"
                title={empty ? "Nothing extracted yet" : "Show the facts this suggestion is based on"}
                disabled={empty}
                onClick={() => setOpen(open === entry.id ? null : entry.id)}
              >
                {entry.sources.length} mtg · {entry.facts.length} {entry.facts.length === 1 ? "fact" : "facts"}
              </button>
              <span className="ml-auto text-xs">
                {isSurvivor ? (
                  "keep"
                ) : (
                  <label className="flex items-center gap-1">
                    <Checkbox
                      checked={ticked.has(entry.id)}
                      aria-label={`Merge in ${entry.name}`}
                      onCheckedChange={(value) => {
                        const next = new Set(ticked);
                        if (value === true) next.add(entry.id);
                        else next.delete(entry.id);
                        setTicked(next);
                      }}
                    />
                    merge in
                  </label>
                )}
              </span>
            </div>
            {open === entry.id && <EntryEvidence entry={entry} />}
          </div>
        );
      })}
      <div className="flex gap-2 pt-1">
        <Button size="sm" disabled={busy || mergeable.length === 0} onClick={() => void merge()}>
          Merge {mergeable.length} into {survivor.name}
        </Button>
        <Button size="sm" variant="ghost" disabled={busy} onClick={() => void dismiss()}>
          Not duplicates
        </Button>
      </div>
    </Card>
  );
}

function EntryEvidence({ entry }: { entry: GroupedEntity }) {
  const navigate = useNavigate();
  const shown = entry.sources.slice(0, 5).map((source) => source.title);
  const more = entry.sources.length - shown.length;
  return (
    <div className="ml-7 flex flex-col gap-1 rounded-md bg-surface-raised p-2 text-xs">
      {entry.facts.length === 0 ? (
        <p className="text-muted">No facts extracted — matched on name only.</p>
      ) : (
        entry.facts.map((fact) => (
          <FactLine key={fact.id} className="" claim={fact.claim} confidence={fact.confidence} />
        ))
      )}
      {entry.sources.length > 0 && (
        <p>
          Seen in {shown.join(" · ")}
          {more > 0 ? ` +${more} more` : ""}
        </p>
      )}
      <button type="button" className="self-start text-accent hover:underline" onClick={() => navigate(`/entity/${entry.id}`)}>
        Open full profile{" "}
      </button>
    </div>
  );
}
