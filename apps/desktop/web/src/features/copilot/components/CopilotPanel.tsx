import { Spinner } from "../../../ui";
import type { CopilotState } from "../copilotState";

export const STARTER_CHIPS = ["What should I ask next?", "Summarize so far", "Flag what I might have missed", "Any commitments to track?"];

function Chip({ text, onAsk }: { text: string; onAsk: (text: string) => void }) {
  return (
    <button type="button" className="rounded-full border border-border px-2.5 py-1 text-left text-xs hover:bg-surface" onClick={() => onAsk(text)}>
      {text}
    </button>
  );
}

function Section({ title, items }: { title: string; items: string[] }) {
  if (items.length === 0) return null;
  return (
    <section>
      <h3 className="text-xs font-semibold uppercase tracking-wide text-muted">{title}</h3>
      <ul className="mt-1 list-disc pl-4 text-sm">
        {items.map((item) => (
          <li key={item}>{item}</li>
        ))}
      </ul>
    </section>
  );
}

/** The co-pilot's findings for the meeting, or how to start when there are none yet. */
export function CopilotPanel({
  copilot,
  busy,
  recording,
  hasChat,
  onAsk,
}: {
  copilot: CopilotState;
  busy: boolean;
  recording: boolean;
  hasChat: boolean;
  onAsk: (text: string) => void;
}) {
  const empty =
    copilot.suggestions.length === 0 && copilot.actionItems.length === 0 && copilot.decisions.length === 0 && copilot.flags.length === 0;
  if (empty) {
    return (
      <div className="flex flex-col gap-2" data-testid="copilot-panel">
        {recording ? (
          <p className="flex items-center gap-2 text-xs text-muted">
            {busy ? <Spinner className="h-3 w-3" /> : <span className="h-2 w-2 animate-pulse rounded-full bg-accent" />}
            Velmor is following along — insights appear as you talk
          </p>
        ) : (
          !hasChat && <p className="rounded-md border border-border p-2 text-sm">Ask Velmor about anything from this meeting. Try:</p>
        )}
        {!hasChat && (
          <div className="flex flex-wrap gap-1.5">
            {STARTER_CHIPS.map((text) => (
              <Chip key={text} text={text} onAsk={onAsk} />
            ))}
          </div>
        )}
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-3" data-testid="copilot-panel">
      {recording && (
        <p className="flex items-center gap-2 text-xs text-muted">
          {busy ? <Spinner className="h-3 w-3" /> : <span className="h-2 w-2 animate-pulse rounded-full bg-accent" />}
          Velmor is following along
        </p>
      )}
      {copilot.suggestions.length > 0 && (
        <section>
          <h3 className="text-xs font-semibold uppercase tracking-wide text-muted"> Ask this next</h3>
          <div className="mt-1 flex flex-wrap gap-1.5">
            {copilot.suggestions.map((text) => (
              <Chip key={text} text={text} onAsk={onAsk} />
            ))}
          </div>
        </section>
      )}
      <Section title="Action items" items={copilot.actionItems} />
      <Section title="Decisions" items={copilot.decisions} />
      <Section title="Worth noting" items={copilot.flags} />
    </div>
  );
}
