import { useState } from "react";
import { Badge, Button, Checkbox } from "../../ui";
import { legalConsentLabels, legalDocuments, type LegalDocumentType } from "./legalDocuments";

export type LegalTicks = Partial<Record<LegalDocumentType, boolean>>;

export function allLegalDocumentsTicked(ticks: LegalTicks): boolean {
  return legalDocuments.every((document) => ticks[document.type] === true);
}

/** One card per document: title, version, summary, the full text on demand, and its checkbox. */
export function LegalDocumentCards({
  ticks,
  onTick,
  disabled,
}: {
  ticks: LegalTicks;
  onTick: (type: LegalDocumentType, ticked: boolean) => void;
  disabled?: boolean;
}) {
  const [open, setOpen] = useState<LegalDocumentType | null>(null);
  return (
    <div className="space-y-3">
      {legalDocuments.map((document) => {
        const isOpen = open === document.type;
        const checkboxId = `legal-${document.type}`;
        return (
          <div key={document.type} className="rounded-lg border border-border bg-card p-4">
            <div className="flex items-start justify-between gap-3">
              <div className="min-w-0">
                <div className="flex items-center gap-2">
                  <span className="font-medium">{document.title}</span>
                  <Badge variant="outline">{document.version}</Badge>
                </div>
                <p className="mt-1 text-sm text-muted-foreground">{document.summary}</p>
              </div>
              <Button
                variant="ghost"
                size="sm"
                aria-expanded={isOpen}
                aria-label={`${isOpen ? "Hide" : "Read"} ${document.title}`}
                onClick={() => setOpen(isOpen ? null : document.type)}
              >
                {isOpen ? "Hide" : "Read"}
              </Button>
            </div>
            {isOpen && (
              <pre className="mt-3 max-h-64 overflow-auto whitespace-pre-wrap rounded bg-muted/40 p-3 font-sans text-sm">
                {document.body}
              </pre>
            )}
            <label htmlFor={checkboxId} className="mt-3 flex items-start gap-2 text-sm">
              <Checkbox
                id={checkboxId}
                checked={ticks[document.type] === true}
                disabled={disabled}
                onCheckedChange={(value) => onTick(document.type, value === true)}
                className="mt-0.5"
              />
              <span>{legalConsentLabels[document.type]}</span>
            </label>
          </div>
        );
      })}
    </div>
  );
}
