// The signed-in user's notifications, newest first, kept live on "notifications:{userId}";
// reading, following and dismissing change them at once and are written behind.
import { create } from "zustand";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";
import { liveRows } from "../../stores/liveRows";
import { Toasts } from "../../stores/toastStore";

export type Notification = {
  id: string;
  type: string;
  title: string;
  description?: string;
  createdAt: Date;
  read: boolean;
  urgent: boolean;
  actionLabel?: string;
  actionHref?: string;
  /** Set once dismissed anywhere; such a notification leaves the list. */
  dismissed: boolean;
};

const MAX_NOTIFICATIONS = 100;

export function toNotification(row: Record<string, unknown>): Notification {
  const text = (value: unknown) => (typeof value === "string" ? value : undefined);
  return {
    id: String(row.id),
    type: text(row.type) ?? "",
    title: text(row.title) ?? "",
    description: text(row.description),
    createdAt: new Date(text(row.created_at) ?? 0),
    read: row.read_at != null,
    urgent: row.urgent === true,
    actionLabel: text(row.action_label),
    actionHref: text(row.action_href),
    dismissed: row.dismissed_at != null,
  };
}

interface NotificationState {
  notifications: Notification[];
  isLoading: boolean;
  /** A load answered the list shown (false from the start and after a clear). */
  loaded: boolean;
  /** Why the last load failed; null once one succeeds. */
  lastError: string | null;
  load: (userId?: string) => Promise<void>;
  subscribe: (userId?: string) => () => void;
  clear: () => void;
  markRead: (id: string) => Promise<void>;
  markAllRead: () => Promise<void>;
  dismiss: (id: string) => Promise<void>;
  unreadCount: () => number;
}

const signedInUser = () => useAuthStore.getState().user?.id ?? null;

export const useNotificationStore = create<NotificationState>((set, get) => {
  const rows = liveRows<NotificationState, Notification, "notifications">(set, get, {
    key: "notifications",
    table: "notifications",
    noun: "notifications",
    refine: (query) => query.is("dismissed_at", null).order("created_at", { ascending: false }).limit(MAX_NOTIFICATIONS),
    fromRow: toNotification,
    compare: (a, b) => b.createdAt.getTime() - a.createdAt.getTime(),
    keep: (notification) => !notification.dismissed,
  });

  /** A write behind an optimistic change; a refusal is told and the list reloaded. */
  async function write(ids: string[], patch: Record<string, string>, failureTitle: string): Promise<void> {
    try {
      const { error } = await BackendClient.from("notifications").update(patch).in("id", ids);
      if (error) throw error;
    } catch (error) {
      Toasts.error(failureTitle, errorMessage(error));
      const scope = rows.status().scopeId;
      if (scope) await get().load(scope);
    }
  }

  return {
    notifications: [],
    isLoading: false,
    loaded: false,
    lastError: null,
    async load(userId) {
      const user = userId ?? signedInUser();
      if (!user) {
        rows.clear();
        set({ loaded: false, lastError: null });
        return;
      }
      set({ isLoading: true });
      try {
        await rows.load(user);
      } finally {
        const { error } = rows.status();
        set({ isLoading: false, lastError: error, ...(error ? {} : { loaded: true }) });
      }
    },
    subscribe(userId) {
      const user = userId ?? signedInUser();
      return user ? rows.subscribe(user) : () => {};
    },
    clear: () => {
      rows.clear();
      set({ loaded: false, lastError: null });
    },
    async markRead(id) {
      const notification = get().notifications.find((candidate) => candidate.id === id);
      if (!notification || notification.read) return;
      rows.put({ ...notification, read: true });
      await write([id], { read_at: new Date().toISOString() }, "Couldn't update notification");
    },
    async markAllRead() {
      const unread = get().notifications.filter((notification) => !notification.read);
      if (unread.length === 0) return;
      set({ notifications: get().notifications.map((notification) => ({ ...notification, read: true })) });
      await write(
        unread.map((notification) => notification.id),
        { read_at: new Date().toISOString() },
        "Couldn't mark all read",
      );
    },
    async dismiss(id) {
      const notification = get().notifications.find((candidate) => candidate.id === id);
      if (!notification) return;
      set({ notifications: get().notifications.filter((candidate) => candidate.id !== id) });
      await write([id], { dismissed_at: new Date().toISOString() }, "Couldn't dismiss notification");
    },
    unreadCount: () => get().notifications.filter((notification) => !notification.read).length,
  };
});

/** The main window's work for the signed-in user: load and keep live until the user changes. */
export const notificationLifecycle = {
  clear: () => useNotificationStore.getState().clear(),
  start: (userId: string) => {
    void useNotificationStore.getState().load(userId);
    return useNotificationStore.getState().subscribe(userId);
  },
};
