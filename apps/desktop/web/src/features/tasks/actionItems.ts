// Action items the backend extracts from recorded meetings, as the tasks and home pages read them.
import { BackendClient } from "../../backend/client";
import type { ActionItem, ActionItemState } from "./types";

const COLUMNS = "*, meetings(title)";

export async function loadActionItems(options: { limit: number; states?: ActionItemState[] }): Promise<ActionItem[]> {
  let query = BackendClient.from("action_items").select(COLUMNS);
  if (options.states) query = query.in("state", options.states);
  const { data, error } = await query.order("created_at", { ascending: false }).limit(options.limit);
  if (error) throw new Error(error.message);
  return data as ActionItem[];
}

/** The columns a state change writes: accepting and dismissing are stamped. */
export function stateChange(state: ActionItemState, now: Date = new Date()): Partial<ActionItem> {
  const change: Partial<ActionItem> = { state };
  if (state === "accepted") change.accepted_at = now.toISOString();
  if (state === "dismissed") change.dismissed_at = now.toISOString();
  return change;
}

export async function writeActionItemState(id: string, change: Partial<ActionItem>): Promise<void> {
  const { error } = await BackendClient.from("action_items").update(change).eq("id", id);
  if (error) throw new Error(error.message);
}
