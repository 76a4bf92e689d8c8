// Beta feedback: the panel's open state, sending a message about the current page, and the
// user's thread with the staff's replies, live on "feedback:{userId}".
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { parseFunctionError } from "../../backend/functions";
import { appVersion, isDesktopShell, osPlatform } from "../../native";

interface FeedbackPanelState {
  open: boolean;
  setOpen: (open: boolean) => void;
}

/** Opened by the feedback button, the beta welcome and the apps page. */
export const useFeedbackPanelStore = create<FeedbackPanelState>((set) => ({
  open: false,
  setOpen: (open) => set({ open }),
}));

export interface FeedbackMessage {
  id: string;
  author: "user" | "staff";
  body: string;
  pagePath: string;
  pageLabel: string;
  createdAt: string;
}

const THREAD_COLUMNS = "id, author, body, page_path, page_label, created_at";
const THREAD_LIMIT = 200;

export function toFeedbackMessage(row: Record<string, unknown>): FeedbackMessage {
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return {
    id: String(row.id),
    author: row.author === "staff" ? "staff" : "user",
    body: text(row.body),
    pagePath: text(row.page_path),
    pageLabel: text(row.page_label),
    createdAt: text(row.created_at),
  };
}

/** Adds a message unless one with its id is there; the thread stays in time order. */
export function mergeFeedback(thread: FeedbackMessage[], message: FeedbackMessage): FeedbackMessage[] {
  if (thread.some((existing) => existing.id === message.id)) return thread;
  return [...thread, message].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
}

export interface FeedbackInput {
  body: string;
  pagePath: string;
  pageLabel: string;
  appVersion: string;
  platform: string;
}

/** Sends one message; answers its id. */
export async function submitFeedback(input: FeedbackInput): Promise<string> {
  const { data, error } = await BackendClient.functions.invoke("submit-feedback", { body: input });
  if (error) {
    const info = await parseFunctionError(error);
    throw new Error(info.message || "Couldn't send feedback");
  }
  const id = (data as { feedbackId?: unknown } | null)?.feedbackId;
  if (typeof id !== "string" || !id) throw new Error("No response from server");
  return id;
}

export async function loadFeedbackThread(): Promise<FeedbackMessage[]> {
  const { data, error } = await BackendClient.from("feedback_messages")
    .select(THREAD_COLUMNS)
    .order("created_at", { ascending: true })
    .limit(THREAD_LIMIT);
  if (error) throw new Error(`Couldn't load feedback: ${error.message}`);
  return ((data ?? []) as Record<string, unknown>[]).map(toFeedbackMessage);
}

export function subscribeFeedback(userId: string, handler: (message: FeedbackMessage) => void): () => void {
  const channel = BackendClient.channel(`feedback:${userId}`)
    .on(
      "postgres_changes",
      { event: "INSERT", schema: "public", table: "feedback_messages", filter: `user_id=eq.${userId}` },
      (change) => handler(toFeedbackMessage(change.new as Record<string, unknown>)),
    )
    .subscribe();
  return () => void BackendClient.removeChannel(channel);
}

/** The version and platform a message is tagged with. */
export async function getAppInfo(): Promise<{ appVersion: string; platform: string }> {
  let version = "dev";
  let platform: string | null = null;
  if (isDesktopShell()) {
    version = (await appVersion().catch(() => null)) ?? "dev";
    platform = await osPlatform().catch(() => null);
  }
  platform ??= typeof navigator !== "undefined" && navigator.platform ? navigator.platform : "web";
  return { appVersion: version, platform };
}
