// Grouping of action items by when they are due, in calendar days of local time.
import { dayDifference, isSameLocalDay } from "../../lib/dates";
import type { ActionItem } from "./types";

export const DUE_BUCKETS = [
  "Overdue",
  "Today",
  "Tomorrow",
  "Awaiting your call",
  "This week",
  "Later this month",
  "Further out",
  "No due date",
  "Dismissed",
] as const;
export type DueBucket = (typeof DUE_BUCKETS)[number];

const isAccepted = (item: ActionItem) => item.state === "accepted" && Boolean(item.accepted_at);

export function dueBucket(item: ActionItem, now: Date = new Date()): DueBucket {
  if (item.state === "dismissed") return "Dismissed";
  if (isAccepted(item) && !item.proposed_due_at) return "No due date";
  if (item.state === "pending") return "Awaiting your call";
  if (!item.proposed_due_at) return "No due date";
  const due = new Date(item.proposed_due_at);
  if (isAccepted(item) && due < now) return "Overdue";
  if (isAccepted(item) && isSameLocalDay(due, now)) return "Today";
  const days = dayDifference(due, now);
  if (days === 1) return "Tomorrow";
  if (days < 7) return "This week";
  if (days < 30) return "Later this month";
  return "Further out";
}

/** Due time for sorting: undated items last. */
const dueTime = (item: ActionItem) => (item.proposed_due_at ? new Date(item.proposed_due_at).getTime() : Infinity);

/** Non-empty groups in bucket order; within a group by due date, undated last, ties in order. */
export function groupByDueBucket(items: ActionItem[], now: Date = new Date()): { bucket: DueBucket; items: ActionItem[] }[] {
  const groups = new Map<DueBucket, ActionItem[]>();
  for (const item of items) {
    const bucket = dueBucket(item, now);
    groups.set(bucket, [...(groups.get(bucket) ?? []), item]);
  }
  return DUE_BUCKETS.filter((bucket) => groups.has(bucket)).map((bucket) => ({
    bucket,
    items: [...groups.get(bucket)!].sort((a, b) => {
      const [x, y] = [dueTime(a), dueTime(b)];
      return x === y ? 0 : x < y ? -1 : 1;
    }),
  }));
}

export type TaskFilter = "open" | "today" | "overdue" | "dismissed";

const dueToday = (item: ActionItem, now: Date) =>
  isAccepted(item) && item.proposed_due_at !== null && isSameLocalDay(new Date(item.proposed_due_at), now);
const overdue = (item: ActionItem, now: Date) =>
  isAccepted(item) && item.proposed_due_at !== null && new Date(item.proposed_due_at) < now;

export function matchesFilter(item: ActionItem, filter: TaskFilter, now: Date = new Date()): boolean {
  switch (filter) {
    case "open":
      return item.state !== "dismissed";
    case "today":
      return dueToday(item, now);
    case "overdue":
      return overdue(item, now);
    case "dismissed":
      return item.state === "dismissed";
  }
}

export function matchesSearch(item: ActionItem, query: string): boolean {
  const needle = query.trim().toLowerCase();
  if (!needle) return true;
  return `${item.title} ${item.meetings?.title ?? ""}`.toLowerCase().includes(needle);
}

/** The four counters above the list, over everything loaded. */
export function taskCounters(items: ActionItem[], now: Date = new Date()) {
  return {
    open: items.filter((item) => matchesFilter(item, "open", now)).length,
    today: items.filter((item) => dueToday(item, now)).length,
    overdue: items.filter((item) => overdue(item, now)).length,
    dismissed: items.filter((item) => item.state === "dismissed").length,
  };
}
