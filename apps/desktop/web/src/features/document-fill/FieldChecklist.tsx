// A document's fields grouped by who supplies them; empty ones can be completed by hand.
import { Check, Circle } from "lucide-react";
import { useState } from "react";
import { Spinner, Tooltip } from "../../ui";
import { fieldHasValue, type DocumentField } from "../documents";
import { filledCount } from "./fillTypes";
import { InlineValueInput } from "./InlineValueInput";
import { groupByAudience } from "./variables";

export interface FieldChecklistProps {
  fields: readonly DocumentField[];
  /** Empty fields can be completed (only when the document has a fill). */
  completable: boolean;
  /** Saves a value typed for the field at `index`. */
  onComplete?: (index: number, value: string) => Promise<void>;
}

export function FieldChecklist({ fields, completable, onComplete }: FieldChecklistProps) {
  const [editing, setEditing] = useState<number | null>(null);
  const [saving, setSaving] = useState<number | null>(null);
  const indexed = fields.map((field, index) => ({ field, index, audience: field.audience }));

  async function complete(index: number, value: string) {
    setSaving(index);
    try {
      await onComplete?.(index, value);
    } finally {
      setSaving(null);
    }
  }

  return (
    <div className="flex flex-col gap-3" data-testid="field-checklist">
      {groupByAudience(indexed).map((group) => (
        <div key={group.audience}>
          <p className="mb-1 text-xs font-semibold uppercase text-muted">
            {group.label} <span className="font-normal">{filledCount(group.items.map((item) => item.field))}/{group.items.length}</span>
          </p>
          <ul className="flex flex-col gap-1">
            {group.items.map(({ field, index }) => (
              <li key={index} className="flex items-start gap-2 text-sm" data-testid="checklist-field" data-filled={fieldHasValue(field)}>
                {fieldHasValue(field) ? (
                  <>
                    <Check className="mt-0.5 h-4 w-4 shrink-0 text-success" aria-hidden />
                    <span className="text-muted line-through">{field.label}</span>
                    <span className="min-w-0 break-words">{field.value}</span>
                  </>
                ) : (
                  <>
                    <Circle className="mt-0.5 h-4 w-4 shrink-0 text-muted" aria-hidden />
                    {editing === index ? (
                      <InlineValueInput placeholder={field.label} onSave={(value) => void complete(index, value)} onClose={() => setEditing(null)} />
                    ) : completable ? (
                      <Tooltip content="Tap to fill this in">
                        <button type="button" className="text-left underline-offset-2 hover:underline" onClick={() => setEditing(index)}>
                          {field.label}
                        </button>
                      </Tooltip>
                    ) : (
                      <span>{field.label}</span>
                    )}
                    {saving === index && <Spinner className="h-3 w-3" />}
                  </>
                )}
              </li>
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}
