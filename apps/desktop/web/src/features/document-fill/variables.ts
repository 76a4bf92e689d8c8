// The variables of a meeting's attached documents, merged into one checklist: fields whose
// labels differ only in letter case and spacing are one variable.

export type Audience = "self" | "recipient" | "either";

/** The groups of a checklist, in the order they are shown. */
export const AUDIENCE_GROUPS: readonly { audience: Audience; label: string }[] = [
  { audience: "self", label: "Your info" },
  { audience: "recipient", label: "From the recipient" },
  { audience: "either", label: "Either party" },
];

/** The part of a normalised field a variable is made from. */
export interface VariableSource {
  label: string;
  description: string | null;
  type: string;
  audience: Audience;
}

/** The part of a document the variables are made from (its fields already normalised). */
export interface VariableDocument {
  usage: string;
  fields: readonly VariableSource[];
  questions?: unknown;
}

export interface LiveVariable {
  key: string;
  label: string;
  description: string | null;
  type: string;
  audience: Audience;
  /** How many fields across the documents share this key. */
  docCount: number;
}

/** The label trimmed, lower-cased, each run of white space one space. */
export function variableKey(label: string): string {
  return label.trim().toLowerCase().replace(/\s+/g, " ");
}

function fillableDocuments(documents: readonly VariableDocument[]): VariableDocument[] {
  return documents.filter((document) => document.usage !== "context");
}

/** One variable per key, defined by the first field with it, in document and field order. */
export function liveVariables(documents: readonly VariableDocument[]): LiveVariable[] {
  const byKey = new Map<string, LiveVariable>();
  for (const document of fillableDocuments(documents)) {
    for (const field of document.fields) {
      const key = variableKey(field.label);
      const known = byKey.get(key);
      if (known) known.docCount += 1;
      else
        byKey.set(key, {
          key,
          label: field.label,
          description: field.description,
          type: field.type,
          audience: field.audience,
          docCount: 1,
        });
    }
  }
  return [...byKey.values()];
}

/** The non-blank questions of the documents, each once (by trimmed, lower-cased text). */
export function recipientQuestions(documents: readonly VariableDocument[]): string[] {
  const seen = new Set<string>();
  const questions: string[] = [];
  for (const document of fillableDocuments(documents)) {
    if (!Array.isArray(document.questions)) continue;
    for (const question of document.questions) {
      if (typeof question !== "string" || !question.trim()) continue;
      const key = question.trim().toLowerCase();
      if (seen.has(key)) continue;
      seen.add(key);
      questions.push(question);
    }
  }
  return questions;
}

/** The items of each audience group that has any, in the groups' order. */
export function groupByAudience<T extends { audience: Audience }>(
  items: readonly T[],
): { audience: Audience; label: string; items: T[] }[] {
  return AUDIENCE_GROUPS.map((group) => ({ ...group, items: items.filter((item) => item.audience === group.audience) })).filter(
    (group) => group.items.length > 0,
  );
}
