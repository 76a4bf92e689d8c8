// The connected accounts as one card of expandable rows, with the e-mail learning panel,
// the connectors still to come and the note on what HubSpot receives.
import { ChevronDown } from "lucide-react";
import { Suspense, useEffect, useState, type ComponentType } from "react";
import { Badge, Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../../ui";
import { useAccountActionStore } from "../accountActionStore";
import { useIntegrationSlots } from "../integrationSlots";
import { useIntegrationStore } from "../integrationStore";
import { HubSpotCard } from "./HubSpotCard";
import { LEARNING_LABELS, MailAccountCard } from "./MailAccountCard";

const ROWS: { id: string; label: string; Card: ComponentType }[] = [
  { id: "google", label: "Google — Gmail & Calendar", Card: () => <MailAccountCard provider="google" /> },
  { id: "outlook", label: "Outlook Calendar", Card: () => <MailAccountCard provider="outlook" /> },
  { id: "hubspot", label: "HubSpot", Card: HubSpotCard },
];

const COMING_SOON = ["Salesforce", "Slack", "DocuSign", "QuickBooks"];

export function IntegrationsList() {
  const { loaded, connectedIds, load } = useIntegrationStore();
  const { EmailLearningPanel, EmailLearningOffer } = useIntegrationSlots();
  // Opened by a mail connection that may read mail, even one that ended while the list was away.
  const offer = useAccountActionStore((state) => state.offer);
  const [open, setOpen] = useState<string | null>(null);
  useEffect(() => {
    void load();
  }, [load]);

  return (
    <div className="space-y-4">
      <Card>
        {ROWS.map(({ id, label, Card: RowCard }) => (
          <div key={id} className="border-b border-border last:border-b-0">
            <button
              type="button"
              aria-expanded={open === id}
              className="flex w-full items-center justify-between gap-3 px-5 py-4 text-left hover:bg-surface-raised/50"
              onClick={() => setOpen((current) => (current === id ? null : id))}
            >
              <span className="font-medium">{label}</span>
              <span className="flex items-center gap-2 text-sm text-muted">
                {loaded && (connectedIds.includes(id) ? <Badge variant="success">Connected</Badge> : "Connect")}
                <ChevronDown className={`h-4 w-4 transition-transform ${open === id ? "rotate-180" : ""}`} aria-hidden />
              </span>
            </button>
            {open === id && (
              <div className="px-5 pb-4">
                <RowCard />
              </div>
            )}
          </div>
        ))}
      </Card>
      {EmailLearningOffer && offer && (
        <Suspense fallback={null}>
          <EmailLearningOffer
            open
            onOpenChange={(open) => !open && useAccountActionStore.getState().setOffer(null)}
            providerLabel={LEARNING_LABELS[offer]}
          />
        </Suspense>
      )}
      {EmailLearningPanel && (
        <Suspense fallback={null}>
          <EmailLearningPanel />
        </Suspense>
      )}
      <Card>
        <CardHeader>
          <CardTitle>Coming soon</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-wrap gap-3">
          {COMING_SOON.map((name) => (
            <div key={name} className="flex items-center gap-2 rounded-lg border border-border px-3 py-2 text-sm">
              {name}
              <Badge variant="secondary">Coming soon</Badge>
            </div>
          ))}
        </CardContent>
      </Card>
      <CardDescription className="px-1">
        <span className="font-medium text-foreground">HubSpot · strict mode</span> — non-sensitive activity only (e.g. "meeting
        completed"), never transcript or summary content.
      </CardDescription>
    </div>
  );
}
