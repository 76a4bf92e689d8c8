import { BackendClient } from "./client";
import { publicWebOrigin } from "./settings";

/** The link people open to accept a workspace invitation. */
export function inviteLink(token: string): string {
  return `${publicWebOrigin()}/invite/${token}`;
}

/** The manager's overview of a workspace; fails with the backend's message. */
export async function workspaceManagerOverview(workspaceId: string): Promise<unknown> {
  const { data, error } = await BackendClient.rpc("workspace_manager_overview", { p_workspace_id: workspaceId });
  if (error) throw new Error(error.message);
  return data;
}
