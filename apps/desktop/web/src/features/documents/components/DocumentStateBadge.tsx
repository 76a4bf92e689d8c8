import { Badge, Spinner, type BadgeVariant } from "../../../ui";

interface StateLook {
  label: string;
  variant: BadgeVariant;
  busy?: boolean;
}

const LOOKS: Record<string, StateLook> = {
  uploaded: { label: "Analyzing", variant: "secondary", busy: true },
  analyzing: { label: "Analyzing", variant: "secondary", busy: true },
  analyzed: { label: "Needs filling", variant: "warning" },
  filling: { label: "Filling", variant: "secondary", busy: true },
  filled: { label: "Filled", variant: "success" },
  failed: { label: "Failed", variant: "danger" },
};

/** A document's state in words; a state the interface does not know shows as it is. */
export function documentStateLook(state: string): StateLook {
  return Object.hasOwn(LOOKS, state) ? LOOKS[state] : { label: state, variant: "outline" };
}

export function DocumentStateBadge({ state }: { state: string }) {
  const look = documentStateLook(state);
  return (
    <Badge variant={look.variant} className="gap-1">
      {look.busy && <Spinner className="h-3 w-3" />}
      {look.label}
    </Badge>
  );
}
