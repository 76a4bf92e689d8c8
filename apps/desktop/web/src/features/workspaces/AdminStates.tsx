// The loading and empty states the people and settings pages share.
import { Button, EmptyState, ReadFailure, Spinner } from "../../ui";
import type { WorkspaceAdmin } from "./useWorkspaceAdmin";

/** A spinner, the load failure, or "No workspace yet"; null once there is a workspace to show. */
export function AdminStates({ admin }: { admin: WorkspaceAdmin }) {
  if (admin.loading && !admin.workspace) {
    return (
      <div className="flex justify-center py-10">
        <Spinner className="h-6 w-6" />
      </div>
    );
  }
  if (admin.loadError) {
    return <ReadFailure title="Couldn't load this workspace" reason={admin.loadError} retry={() => void admin.load()} />;
  }
  if (!admin.workspace) {
    const retry = (
      <Button variant="outline" size="sm" onClick={() => void admin.load()}>
        Retry
      </Button>
    );
    return <EmptyState title="No workspace yet" description="Your workspace is being set up. Refresh in a moment." action={retry} />;
  }
  return null;
}

export const people = (count: number) => `${count} ${count === 1 ? "person" : "people"}`;
