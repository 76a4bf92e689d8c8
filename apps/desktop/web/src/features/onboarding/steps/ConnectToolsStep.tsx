import { Suspense, useEffect, useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { Button, ReadFailure, Spinner } from "../../../ui";
import type { AccountType } from "../contextPrompts";
import { useIntegrationSlots } from "../../integrations";
import { OnboardingStepHeader } from "../OnboardingStepHeader";
import { stepBadge } from "../onboardingSteps";
import { notConnected, toolSections, type ToolConnections, type ToolId, type ToolStates } from "../toolConnections";

const connectedText: Record<ToolId, string> = {
  google: "Google Calendar + Gmail are linked.",
  outlook: "Outlook calendar + mail are linked.",
  hubspot: "HubSpot is linked — Velmor is reading it into your brain.",
};
const toolLabel: Record<ToolId, string> = { google: "Google", outlook: "Outlook", hubspot: "HubSpot" };

export function ConnectToolsStep({
  accountType,
  connections,
  next,
}: {
  accountType: AccountType;
  connections: ToolConnections;
  next: () => void;
}) {
  const [states, setStates] = useState<ToolStates>(notConnected);
  // Tools whose state could not be read are not "not connected": the step says so.
  const [readFailure, setReadFailure] = useState<string | null>(null);
  const [connecting, setConnecting] = useState<ToolId | null>(null);
  const [importing, setImporting] = useState<ToolId | null>(null);
  const [learningOffer, setLearningOffer] = useState<string | null>(null);
  const EmailLearningOffer = useIntegrationSlots((slots) => slots.EmailLearningOffer);

  async function readStates() {
    try {
      setStates(await connections.read());
      setReadFailure(null);
    } catch (error) {
      setStates(notConnected);
      setReadFailure(errorMessage(error));
    }
  }

  useEffect(() => {
    void readStates();
  }, [connections]);

  async function connect(tool: ToolId) {
    setConnecting(tool);
    let mailbox: string | null;
    try {
      mailbox = await connections.connect(tool);
    } catch (error) {
      // Declining in the browser is the user's answer, not a failure.
      if (!(error instanceof Error && error.name === "OAuthCancelledError")) {
        Toasts.error(`Couldn't connect ${toolLabel[tool]}`, errorMessage(error));
      }
      return;
    } finally {
      setConnecting(null);
    }
    await readStates();
    Toasts.success("Connected", connectedText[tool]);
    if (mailbox) setLearningOffer(mailbox);
    if (tool === "hubspot") await importCrm(tool);
  }

  async function importCrm(tool: ToolId) {
    const label = toolLabel[tool];
    setImporting(tool);
    try {
      const facts = await connections.importCrm(tool);
      if (facts === null) return;
      if (facts > 0) Toasts.success("Brain updated", `Learned ${facts} fact${facts === 1 ? "" : "s"} from ${label}.`);
      else Toasts.info("Connected", `There are no records to import from ${label} yet — new activity arrives automatically.`);
    } catch (error) {
      Toasts.warning("Couldn't import CRM data yet", errorMessage(error));
    } finally {
      setImporting(null);
    }
  }

  return (
    <div>
      <OnboardingStepHeader
        badge={stepBadge("integrations")}
        title="Connect your tools"
        description="Optional — link accounts to sync your calendar, send follow-ups, and feed your brain. You can do this any time in Settings."
      />
      {readFailure && (
        <ReadFailure
          compact
          className="mb-4"
          title="Couldn't check your connected tools"
          reason={readFailure}
          retry={() => void readStates()}
        />
      )}
      <div className="space-y-6">
        {toolSections(accountType).map((section) => (
          <section key={section.title} aria-label={section.title}>
            <h2 className="font-medium">{section.title}</h2>
            <p className="mb-2 text-sm text-muted-foreground">{section.note}</p>
            <div className="space-y-2">
              {section.rows.map((row) => {
                const state = states[row.id];
                return (
                  <div key={row.id} className="flex items-center gap-3 rounded-lg border border-border bg-card p-4">
                    <div className="min-w-0 flex-1">
                      <div className="font-medium">{row.name}</div>
                      <p className="text-sm text-muted-foreground">
                        {importing === row.id
                          ? "Reading records into your brain…"
                          : state.connected && state.label
                            ? `Connected · ${state.label}`
                            : row.note}
                      </p>
                    </div>
                    {importing === row.id ? (
                      <span className="flex items-center text-sm text-muted-foreground">
                        <Spinner className="mr-2" />
                        Syncing
                      </span>
                    ) : state.connected ? (
                      <span className="text-sm text-emerald-400">Connected</span>
                    ) : (
                      <Button size="sm" variant="outline" disabled={connecting !== null} onClick={() => void connect(row.id)}>
                        {connecting === row.id ? (
                          <>
                            <Spinner className="mr-2" />
                            Connecting…
                          </>
                        ) : (
                          "Connect"
                        )}
                      </Button>
                    )}
                  </div>
                );
              })}
            </div>
          </section>
        ))}
      </div>
      <div className="mt-6 flex justify-end">
        <Button onClick={next}>Continue</Button>
      </div>
      {EmailLearningOffer && learningOffer && (
        <Suspense fallback={null}>
          <EmailLearningOffer open onOpenChange={(open) => !open && setLearningOffer(null)} providerLabel={learningOffer} />
        </Suspense>
      )}
    </div>
  );
}
