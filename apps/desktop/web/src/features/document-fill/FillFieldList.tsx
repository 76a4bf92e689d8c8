import type { DocumentField } from "../documents";

export type FillFallbackReason = "word" | "render" | "no-file";

const EXPLANATIONS: Record<FillFallbackReason, string> = {
  word: "Word (.docx) forms can't preview inline — download to open it. Here's what was filled:",
  render: "Couldn't render the PDF here — download to open it. Here's what was filled:",
  "no-file": "No rendered file yet — re-run the fill. Here's what was captured:",
};

/** What was filled, field by field: shown wherever the file itself cannot be. */
export function FillFieldList({ fields, reason }: { fields: readonly DocumentField[]; reason: FillFallbackReason }) {
  return (
    <div className="flex flex-col gap-3" data-testid="fill-field-list" data-reason={reason}>
      <p className="text-sm text-muted">{EXPLANATIONS[reason]}</p>
      <dl className="divide-y divide-border rounded-lg border border-border">
        {fields.map((field, index) => (
          <div key={`${field.label}-${index}`} className="flex gap-4 px-3 py-2 text-sm">
            <dt className="w-2/5 shrink-0 text-muted">{field.label}</dt>
            <dd className="min-w-0 flex-1 break-words">{field.value ? field.value : "—"}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}
