import { useId } from "react";
import { Badge, Input } from "../../../ui";
import { fieldHasValue, type DocumentField, type DocumentFieldAudience } from "../types";

const GROUPS: { audience: DocumentFieldAudience; title: string; hint: string }[] = [
  { audience: "self", title: "Your info", hint: "Things you supply." },
  { audience: "recipient", title: "From the recipient", hint: "Ask the other party for these." },
  { audience: "either", title: "Either party", hint: "Could come from either side — the meeting transcript may decide." },
];

/** A field after the user typed `text`: empty text is no value, and then it needs input. */
export function editedField(field: DocumentField, text: string): DocumentField {
  const value = text === "" ? null : text;
  return { ...field, value, needs_input: value === null };
}

/** The fields by audience, in the order "Your info", "From the recipient", "Either party"; empty groups left out. */
export function FieldsEditor({ fields, onChange }: { fields: DocumentField[]; onChange: (fields: DocumentField[]) => void }) {
  const indexed = fields.map((field, index) => ({ field, index }));
  return (
    <div className="flex flex-col gap-5">
      {GROUPS.map((group) => {
        const members = indexed.filter(({ field }) => field.audience === group.audience);
        if (members.length === 0) return null;
        return (
          <section key={group.audience} aria-label={group.title} className="flex flex-col gap-3">
            <div>
              <h3 className="text-sm font-semibold">{group.title}</h3>
              <p className="text-xs text-muted">{group.hint}</p>
            </div>
            {members.map(({ field, index }) => (
              <FieldInput
                key={index}
                field={field}
                onChange={(text) => onChange(fields.map((existing, at) => (at === index ? editedField(existing, text) : existing)))}
              />
            ))}
          </section>
        );
      })}
    </div>
  );
}

const INPUT_TYPES: Partial<Record<DocumentField["type"], string>> = { date: "date", email: "email" };

function FieldInput({ field, onChange }: { field: DocumentField; onChange: (text: string) => void }) {
  const inputId = useId();
  return (
    <div className="flex flex-col gap-1.5 rounded-md border border-border px-3 py-2.5">
      <div className="flex flex-wrap items-center gap-2">
        <label htmlFor={inputId} className="text-sm font-medium">
          {field.label}
        </label>
        <Badge variant="outline">{field.type}</Badge>
        {field.inferred_source && <Badge variant="secondary">from {field.inferred_source}</Badge>}
        {!fieldHasValue(field) && <Badge variant="warning">Needs input</Badge>}
      </div>
      {field.description && <p className="text-xs text-muted">{field.description}</p>}
      <Input
        id={inputId}
        type={INPUT_TYPES[field.type] ?? "text"}
        value={field.value ?? ""}
        placeholder={field.inferred_value ?? "Enter value"}
        onChange={(event) => onChange(event.target.value)}
      />
      {field.source_quote && <p className="text-xs italic text-muted">“{field.source_quote}”</p>}
    </div>
  );
}
