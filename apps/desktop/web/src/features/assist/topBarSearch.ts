// The header search: meetings, tasks and knowledge entities whose names contain the query.
import type { EntityGroupEntry, MeetingEntry, TaskEntry } from "./connections";

export interface SearchResult {
  key: string;
  type: "meeting" | "task" | "entity";
  /** Which icon the row shows. */
  icon: "meeting" | "task" | "company" | "deal" | "person";
  label: string;
  subLine: string;
  tag: string;
  to: string;
}

const PER_TYPE = 5;

export function searchResults(
  input: string,
  data: { meetings: readonly MeetingEntry[]; tasks: readonly TaskEntry[]; entities: readonly EntityGroupEntry[] },
): SearchResult[] {
  const query = input.trim().toLowerCase();
  if (!query) return [];
  const contains = (text: string | null | undefined) => !!text && text.toLowerCase().includes(query);
  const meetings = data.meetings
    .filter((meeting) => contains(meeting.title))
    .slice(0, PER_TYPE)
    .map((meeting): SearchResult => ({
      key: `meeting-${meeting.id}`,
      type: "meeting",
      icon: "meeting",
      label: meeting.title || "Untitled meeting",
      subLine: meeting.status,
      tag: "meeting",
      to: `/meeting/${meeting.id}`,
    }));
  const tasks = data.tasks
    .filter((task) => contains(task.title))
    .slice(0, PER_TYPE)
    .map((task): SearchResult => ({ key: `task-${task.id}`, type: "task", icon: "task", label: task.title, subLine: "", tag: "task", to: "/tasks" }));
  const entities = data.entities
    .filter((entity) => contains(entity.name) || entity.aliases.some(contains))
    .slice(0, PER_TYPE)
    .map((entity): SearchResult => ({
      key: `entity-${entity.id}`,
      type: "entity",
      icon: entity.kind === "company" || entity.kind === "deal" ? entity.kind : "person",
      label: entity.name,
      subLine: entity.kind,
      tag: entity.kind,
      to: `/entity/${entity.id}`,
    }));
  return [...meetings, ...tasks, ...entities];
}
