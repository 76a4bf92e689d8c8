// The frame both kinds of account card share: title and blurb, the connection status,
// badges, a warning, and buttons of which only one may run at a time.
import { TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import type { StillCurrent } from "../../../lib/lateAnswers";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ReadFailure, Spinner, type ButtonVariant } from "../../../ui";
import { useAccountActionStore, type AccountCardId } from "../accountActionStore";

export type CardStatus = "loading" | "connected" | "disconnected";

export interface CardAction {
  id: string;
  label: string;
  busyLabel?: string;
  variant?: ButtonVariant;
  /** `current` holds while the signed-in user stays the same. */
  run: (current: StillCurrent) => Promise<void>;
}

/**
 * One action at a time per card, kept in the account-action store: a second press while one
 * runs is ignored, also after the card was closed and shown again.
 */
function useCardAction(card: AccountCardId): { running: string | null; start: (action: CardAction) => void } {
  const running = useAccountActionStore((state) => state.running[card] ?? null);
  const start = (action: CardAction) => useAccountActionStore.getState().start(card, action.id, action.run);
  return { running, start };
}

export function ConnectionCard({
  card,
  title,
  blurb,
  status,
  detail,
  badges = [],
  warning,
  actions,
  failure,
}: {
  card: AccountCardId;
  title: string;
  blurb: string;
  status: CardStatus;
  /** The line under the status: the account, or what connecting enables. */
  detail: string;
  badges?: string[];
  warning?: ReactNode;
  actions: CardAction[];
  /** The status could not be read: shown in its place, with a way to read it again. */
  failure?: { reason: string; retry: () => void };
}) {
  const { running, start } = useCardAction(card);
  return (
    <Card className="border-none bg-transparent">
      <CardHeader className="px-0 pt-2">
        <CardTitle>{title}</CardTitle>
        <CardDescription>{blurb}</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3 px-0">
        {failure ? (
          <ReadFailure compact title="Couldn't check this connection" reason={failure.reason} retry={failure.retry} />
        ) : (
          <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-border p-3">
            <div className="min-w-0">
              <div className="text-sm font-medium">{status === "connected" ? "Connected" : "Not connected"}</div>
              <div className="truncate text-sm text-muted">{detail}</div>
              {badges.length > 0 && (
                <div className="mt-2 flex flex-wrap gap-1.5">
                  {badges.map((badge) => (
                    <Badge key={badge} variant="success">
                      {badge}
                    </Badge>
                  ))}
                </div>
              )}
            </div>
            <div className="flex gap-2">
              {actions.map((action) => (
                <Button
                  key={action.id}
                  size="sm"
                  variant={action.variant ?? "default"}
                  disabled={running !== null || status === "loading"}
                  onClick={() => start(action)}
                >
                  {running === action.id && <Spinner className="mr-2" />}
                  {running === action.id && action.busyLabel ? action.busyLabel : action.label}
                </Button>
              ))}
            </div>
          </div>
        )}
        {warning && (
          <p role="alert" className="flex gap-2 rounded-lg bg-warning/10 p-3 text-sm text-warning">
            <TriangleAlert className="mt-0.5 h-4 w-4 shrink-0" aria-hidden />
            <span>{warning}</span>
          </p>
        )}
      </CardContent>
    </Card>
  );
}
