import { ChevronLeft } from "lucide-react";
import { Link } from "react-router";
import { Card, CardDescription, CardHeader, CardTitle } from "../../ui";

/** Polls arrive in a later version; this one asks the user to update. */
export function PollPage() {
  return (
    <div className="mx-auto max-w-xl space-y-4">
      <Link to="/notifications" className="inline-flex items-center gap-1 text-sm text-muted hover:text-foreground">
        <ChevronLeft className="h-4 w-4" aria-hidden /> Notifications
      </Link>
      <Card>
        <CardHeader>
          <CardTitle>Update Velmor to answer this poll</CardTitle>
          <CardDescription>
            This version of Velmor can't open polls yet. Update to the latest version and try the link again.
          </CardDescription>
        </CardHeader>
      </Card>
    </div>
  );
}
