// The running tour: dims the window, cuts a spotlight around the step's target and shows
// the step card beside it. Rendered once at the root; shows nothing while no tour runs.
import { Sparkles, X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { Button, Progress } from "../../ui";
import { placeTourCard, type CardSpot, type TourRect } from "./placeTourCard";
import "./tours.css";
import { useTourStore } from "./tourStore";
import { tourSteps, type TourStep } from "./tourSteps";
import { useTourTarget } from "./useTourTarget";

const SPOTLIGHT_PAD = 8;
const FOCUS_DELAY_MS = 60;

function useViewportSize() {
  const [size, setSize] = useState(() => ({ width: window.innerWidth, height: window.innerHeight }));
  useEffect(() => {
    const update = () => setSize({ width: window.innerWidth, height: window.innerHeight });
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return size;
}

/**
 * Escape ends the tour, the arrows step through it (the right arrow ends it on the last
 * step). A key the tour takes is the tour's alone: it is caught before anything else in the
 * window hears it, so a page's own shortcut for the same key does not act as well.
 */
function useTourKeys(isFirst: boolean, isLast: boolean) {
  const { next, back, end } = useTourStore.getState();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") end(true);
      else if (event.key === "ArrowRight") {
        if (isLast) end(true);
        else next();
      } else if (event.key === "ArrowLeft") {
        if (!isFirst) back();
      } else return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [isFirst, isLast, next, back, end]);
}

function TourCard({ step, index, count, target }: { step: TourStep; index: number; count: number; target: TourRect | null }) {
  const { next, back, end } = useTourStore.getState();
  const viewport = useViewportSize();
  const cardRef = useRef<HTMLDivElement>(null);
  const nextRef = useRef<HTMLButtonElement>(null);
  const [spot, setSpot] = useState<CardSpot | null>(null);
  const isLast = index === count - 1;

  // Placed once laid out, so the card's real height counts; hidden until then.
  useLayoutEffect(() => {
    const card = cardRef.current;
    if (!card) return;
    setSpot(placeTourCard(target, card.offsetWidth, card.offsetHeight, step.placement, viewport.width, viewport.height));
  }, [target, step.id, step.placement, viewport.width, viewport.height]);

  useEffect(() => {
    const timer = setTimeout(() => nextRef.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [step.id]);

  return (
    <div
      ref={cardRef}
      className="velmor-tour-card z-[71] rounded-xl border border-border bg-surface p-5 text-foreground shadow-2xl"
      style={spot ? { top: spot.top, left: spot.left } : { top: 0, left: 0, visibility: "hidden" }}
      data-testid="tour-card"
    >
      <div className="flex items-center justify-between text-xs text-muted">
        <span className="flex items-center gap-1.5">
          <Sparkles className="h-3.5 w-3.5 text-success" aria-hidden />
          {index + 1} / {count}
        </span>
        <button type="button" aria-label="Skip tour" className="rounded-sm hover:text-foreground" onClick={() => end(true)}>
          <X className="h-4 w-4" aria-hidden />
        </button>
      </div>
      <h2 className="mt-3 text-base font-semibold">{step.title}</h2>
      <p className="mt-1.5 text-sm leading-relaxed text-muted">{step.body}</p>
      <Progress value={((index + 1) / count) * 100} className="mt-4 h-1" />
      <div className="mt-4 flex items-center justify-between gap-2">
        <Button variant="ghost" size="sm" onClick={() => end(true)}>
          Skip
        </Button>
        <div className="flex gap-2">
          {index > 0 && (
            <Button variant="outline" size="sm" onClick={back}>
              Back
            </Button>
          )}
          <Button ref={nextRef} size="sm" data-tour-next="" onClick={() => (isLast ? end(true) : next())}>
            {isLast ? "Done" : "Next"}
          </Button>
        </div>
      </div>
    </div>
  );
}

function ActiveTour({ steps, index }: { steps: readonly TourStep[]; index: number }) {
  const step = steps[index];
  const target = useTourTarget(step.id, step.target);
  useTourKeys(index === 0, index === steps.length - 1);

  return createPortal(
    <div role="dialog" aria-modal="true" aria-label="Velmor guided tour" className="fixed inset-0 z-[70]">
      {target ? (
        <div
          className="velmor-tour-spotlight"
          style={{
            top: target.top - SPOTLIGHT_PAD,
            left: target.left - SPOTLIGHT_PAD,
            width: target.width + 2 * SPOTLIGHT_PAD,
            height: target.height + 2 * SPOTLIGHT_PAD,
          }}
        />
      ) : (
        <div className="velmor-tour-scrim" />
      )}
      <TourCard key={step.id} step={step} index={index} count={steps.length} target={target} />
    </div>,
    document.body,
  );
}

export function TourOverlay() {
  const activeTour = useTourStore((state) => state.activeTour);
  const stepIndex = useTourStore((state) => state.stepIndex);
  if (!activeTour) return null;
  const steps = tourSteps(activeTour);
  if (!steps[stepIndex]) return null;
  return <ActiveTour steps={steps} index={stepIndex} />;
}
