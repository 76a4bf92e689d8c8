// Name rules shared by the grouping, the duplicate finder and the insight links.

/** Lower-case, then only a–z and 0–9 remain ("Harbor Co." → "harborco"). */
export function normalizeName(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]/g, "");
}

// Name ordering must not depend on the machine's locale: the order of the lists and of the
// duplicate proposals is part of what the user sees and of which entry is proposed to keep.
const nameCollator = new Intl.Collator("en", { sensitivity: "variant" });

/** Alphabetical, locale-aware comparison of names with a fixed locale. */
export function compareNames(a: string, b: string): number {
  return nameCollator.compare(a, b);
}

/** "1 fact", "2 facts"; the plural defaults to the singular plus "s". */
export function plural(count: number, singular: string, pluralForm = `${singular}s`): string {
  return `${count} ${count === 1 ? singular : pluralForm}`;
}

/** A relationship kind as words: "works_at" → "works at". */
export function relationshipLabel(kind: string): string {
  return kind.replace(/_/g, " ");
}
