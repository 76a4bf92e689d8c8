/** The form two items are compared in: trimmed, lower-cased, white space runs as one space. */
function normalised(item: string): string {
  return item.trim().toLowerCase().replace(/\s+/g, " ");
}

/**
 * `existing` followed by every addition that is not blank and not already present in
 * another case or spacing; additions are kept trimmed.
 */
export function mergeUnique(existing: readonly string[], additions: readonly string[]): string[] {
  const seen = new Set(existing.map(normalised));
  const merged = [...existing];
  for (const addition of additions) {
    const item = addition.trim();
    const key = normalised(item);
    if (!item || seen.has(key)) continue;
    seen.add(key);
    merged.push(item);
  }
  return merged;
}
