import type { ReactNode } from "react";
import { Badge } from "../../ui";

export function OnboardingStepHeader({ badge, title, description }: { badge?: string | null; title: string; description?: ReactNode }) {
  return (
    <div className="mb-6 text-center">
      {badge && (
        <Badge variant="accent" className="mb-3">
          {badge}
        </Badge>
      )}
      <h1 className="text-2xl font-semibold">{title}</h1>
      {description && <p className="mx-auto mt-2 max-w-lg text-sm text-muted-foreground">{description}</p>}
    </div>
  );
}

/** A card the user picks among others, with a check mark on the chosen one. */
export function ChoiceCard({
  selected,
  onSelect,
  title,
  text,
  points,
}: {
  selected: boolean;
  onSelect: () => void;
  title: string;
  text?: string;
  points: string[];
}) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      onClick={onSelect}
      className={`relative w-full rounded-lg border p-4 text-left transition-colors ${
        selected ? "border-accent bg-accent/10" : "border-border bg-card hover:border-accent/50"
      }`}
    >
      {selected && (
        <span aria-hidden className="absolute right-3 top-3 text-accent">
          ✓
        </span>
      )}
      <div className="font-medium">{title}</div>
      {text && <p className="mt-1 text-sm text-muted-foreground">{text}</p>}
      <ul className="mt-3 space-y-1 text-sm text-muted-foreground">
        {points.map((point) => (
          <li key={point}>• {point}</li>
        ))}
      </ul>
    </button>
  );
}
