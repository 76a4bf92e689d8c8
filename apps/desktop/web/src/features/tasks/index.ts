// What other areas may use of tasks.
export { useTaskStore, type NewTask, type TaskPatch } from "./taskStore";
export { DueDatePicker, type DueDatePickerProps } from "./DueDatePicker";
export { useHighlightParam } from "./useHighlightParam";
export type { Task, TaskPriority, TaskStatus } from "./types";
export { TasksPage, PriorityDot } from "./TasksPage";
export { loadActionItems } from "./actionItems";
export type { ActionItem } from "./types";
export { taskLifecycle } from "./taskLifecycle";
