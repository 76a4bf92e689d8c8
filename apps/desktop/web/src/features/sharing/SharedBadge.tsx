import { Badge } from "../../ui";
import { useShareStore } from "./shareStore";
import { unviewedCount } from "./shareText";

/** The sidebar's count of shares made for the user and not yet opened. */
export function SharedBadge() {
  const count = useShareStore((state) => unviewedCount(state.incoming));
  if (count === 0) return null;
  return (
    <Badge variant="accent" aria-label={`${count} unread`} data-testid="shared-badge">
      {count}
    </Badge>
  );
}
