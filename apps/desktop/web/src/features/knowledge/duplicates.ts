// Proposes entries that may be the same person or company. The user merges what it
// proposes, and a merge cannot be undone, so the rules are deliberately strict.
import { compareEntries } from "./grouping";
import type { GroupedEntity } from "./types";

/** Lower-case pieces split on white space and full stops, only a–z/0–9, 2+ characters. */
export function nameTokens(name: string): string[] {
  return name
    .toLowerCase()
    .split(/[\s.]+/)
    .map((piece) => piece.replace(/[^a-z0-9]/g, ""))
    .filter((piece) => piece.length >= 2);
}

function bigrams(token: string): string[] {
  const pairs: string[] = [];
  for (let i = 0; i + 1 < token.length; i++) pairs.push(token.slice(i, i + 2));
  return pairs;
}

/** Adjacent character pairs the two tokens share, each counted as often as it occurs in both. */
function sharedPairs(pairsA: string[], pairsB: string[]): number {
  const remaining = new Map<string, number>();
  for (const pair of pairsB) remaining.set(pair, (remaining.get(pair) ?? 0) + 1);
  let shared = 0;
  for (const pair of pairsA) {
    const left = remaining.get(pair) ?? 0;
    if (left > 0) {
      shared++;
      remaining.set(pair, left - 1);
    }
  }
  return shared;
}

/** Dice similarity of the adjacent character pairs: 1 for equal tokens, 0 without pairs. */
export function bigramSimilarity(a: string, b: string): number {
  if (a === b) return 1;
  const pairsA = bigrams(a);
  const pairsB = bigrams(b);
  if (pairsA.length === 0 || pairsB.length === 0) return 0;
  return (2 * sharedPairs(pairsA, pairsB)) / (pairsA.length + pairsB.length);
}

/** Similarity of at least 0.8, decided in integers so that exactly 0.8 (12/15) counts. */
function similarEnough(a: string, b: string): boolean {
  const pairsA = bigrams(a);
  const pairsB = bigrams(b);
  const total = pairsA.length + pairsB.length;
  return total > 0 && 2 * sharedPairs(pairsA, pairsB) * 5 >= 4 * total;
}

export function tokensMatch(a: string, b: string): boolean {
  if (a === b) return true;
  const [shorter, longer] = b.length < a.length ? [b, a] : [a, b];
  if (shorter.length >= 4 && longer.startsWith(shorter)) return true;
  return a.length >= 4 && b.length >= 4 && similarEnough(a, b);
}

export function namesMatch(a: string[], b: string[]): boolean {
  if (a.length === 0 || b.length === 0) return false;
  const [shorter, longer] = b.length < a.length ? [b, a] : [a, b];
  if (shorter.length === 1) {
    return shorter[0].length >= 3 && tokensMatch(shorter[0], longer[0]);
  }
  if (shorter.every((token) => longer.some((other) => tokensMatch(token, other)))) return true;
  return a.filter((token) => b.some((other) => tokensMatch(token, other))).length >= 2;
}

/** "a|b" with the smaller id first: the key of a dismissed pair. */
export function pairKey(a: string, b: string): string {
  return a < b ? `${a}|${b}` : `${b}|${a}`;
}

/**
 * Clusters of entries (of one kind) whose names match, strongest entry first. A dismissed
 * pair never joins directly, but may still share a cluster through a third entry.
 */
export function findDuplicateClusters(entries: GroupedEntity[], suppressed: Set<string>): GroupedEntity[][] {
  const parent = entries.map((_, index) => index);
  const root = (index: number): number => {
    while (parent[index] !== index) {
      parent[index] = parent[parent[index]];
      index = parent[index];
    }
    return index;
  };
  const tokens = entries.map((entry) => nameTokens(entry.name));
  for (let i = 0; i < entries.length; i++) {
    for (let j = i + 1; j < entries.length; j++) {
      if (!namesMatch(tokens[i], tokens[j])) continue;
      if (suppressed.has(pairKey(entries[i].id, entries[j].id))) continue;
      parent[root(i)] = root(j);
    }
  }
  const clusters = new Map<number, GroupedEntity[]>();
  entries.forEach((entry, index) => {
    const key = root(index);
    const cluster = clusters.get(key);
    if (cluster) cluster.push(entry);
    else clusters.set(key, [entry]);
  });
  // Map iteration follows first insertion, which is each cluster's first entry in input order.
  return [...clusters.values()].filter((cluster) => cluster.length >= 2).map((cluster) => [...cluster].sort(compareEntries));
}
