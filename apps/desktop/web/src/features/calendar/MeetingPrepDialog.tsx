import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { Toasts } from "../../stores/toastStore";
import { Badge, Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Spinner, Tooltip } from "../../ui";
import { fetchMeetingPrep, type MeetingPrep } from "./calendarBackend";

/** The brief of what is known about an upcoming event's people. */
export function MeetingPrepDialog({
  event,
  onClose,
}: {
  event: { id: string; title: string } | null;
  onClose: () => void;
}) {
  const [prep, setPrep] = useState<MeetingPrep | null>(null);
  const [loading, setLoading] = useState(false);
  // Callers pass a fresh closing function on every render; a refetch must not follow each.
  const close = useRef(onClose);
  close.current = onClose;
  // A brief belongs to the event it was asked for: once another event is open (or none),
  // its answer and its failure are dropped.
  const answers = useAnswerGuard(event?.id ?? null);

  const load = useCallback(
    async (id: string, force: boolean) => {
      const current = answers.latest();
      setLoading(true);
      try {
        const brief = await fetchMeetingPrep(id, force);
        if (current()) setPrep(brief);
      } catch (error) {
        if (!current()) return;
        Toasts.error("Couldn't prep this meeting", error instanceof Error ? error.message : String(error));
        close.current();
      } finally {
        if (current()) setLoading(false);
      }
    },
    [answers],
  );

  useEffect(() => {
    setPrep(null);
    if (event) void load(event.id, false);
    else setLoading(false);
  }, [event, load]);

  return (
    <Dialog open={event !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Meeting prep — {event?.title}</DialogTitle>
          <DialogDescription>What Velmor knows about who you're meeting — facts, prior history, and open items.</DialogDescription>
        </DialogHeader>
        {loading && !prep ? (
          <p className="flex items-center gap-2 text-sm text-muted">
            <Spinner /> Pulling together what we know…
          </p>
        ) : (
          prep && (
            <div className="flex flex-col gap-3 text-sm">
              {prep.brief.headline && <p className="font-medium">{prep.brief.headline}</p>}
              <div className="flex flex-wrap gap-1">
                {prep.brief.people.map((person, index) => (
                  <Tooltip key={index} content={person.known ? "Known contact — Velmor has history" : "No prior history"}>
                    <Badge variant={person.known ? "accent" : "outline"}>{person.name || person.email}</Badge>
                  </Tooltip>
                ))}
              </div>
              {prep.brief.sections.map((section, index) => (
                <section key={index}>
                  <h4 className="font-semibold">{section.title}</h4>
                  <ul className="list-disc pl-5 text-muted">
                    {section.bullets.map((bullet, bulletIndex) => (
                      <li key={bulletIndex}>{bullet}</li>
                    ))}
                  </ul>
                </section>
              ))}
            </div>
          )
        )}
        <div className="flex items-center justify-between pt-2 text-xs text-muted">
          <span>From your meetings + brain · always proposed, nothing sent</span>
          <Button size="sm" variant="ghost" disabled={loading || !event} onClick={() => event && void load(event.id, true)}>
            <RefreshCw className="h-3 w-3" /> Refresh
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
