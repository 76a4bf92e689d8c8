// The two actions of a duplicate card, with the procedures passed in so the order and the
// stop-at-first-failure rule stay visible (and testable) apart from the backend.
import { errorMessage } from "../../backend/errors";
import type { GroupedEntity } from "./types";

export type StepResult = { ok: true; done: number } | { ok: false; done: number; error: string };

/**
 * Merges every member of the ticked entries (other than the survivor's own id) into the
 * survivor, one at a time, stopping at the first failure; what was merged stays merged.
 */
export async function mergeIntoSurvivor(
  survivor: GroupedEntity,
  ticked: GroupedEntity[],
  merge: (survivorId: string, duplicateId: string) => Promise<void>,
): Promise<StepResult> {
  const duplicateIds = ticked
    .filter((entry) => entry.id !== survivor.id)
    .flatMap((entry) => entry.memberIds)
    .filter((id) => id !== survivor.id);
  let done = 0;
  for (const id of duplicateIds) {
    try {
      await merge(survivor.id, id);
    } catch (error) {
      return { ok: false, done, error: errorMessage(error, "Unknown error") };
    }
    done++;
  }
  return { ok: true, done };
}

/** Every pair of the ids, each once, in list order. */
export function allPairs(ids: string[]): Array<[string, string]> {
  const pairs: Array<[string, string]> = [];
  for (let i = 0; i < ids.length; i++) for (let j = i + 1; j < ids.length; j++) pairs.push([ids[i], ids[j]]);
  return pairs;
}

/** Marks every pair of the card's entries as not duplicates, stopping at the first failure. */
export async function dismissCluster(
  ids: string[],
  suppress: (a: string, b: string) => Promise<void>,
): Promise<StepResult> {
  let done = 0;
  for (const [a, b] of allPairs(ids)) {
    try {
      await suppress(a, b);
    } catch (error) {
      return { ok: false, done, error: errorMessage(error, "Unknown error") };
    }
    done++;
  }
  return { ok: true, done };
}

/** Key of a card: its sorted entry ids, so a card starts afresh when its members change. */
export function clusterKey(cluster: GroupedEntity[]): string {
  return cluster
    .map((entry) => entry.id)
    .sort()
    .join("|");
}
