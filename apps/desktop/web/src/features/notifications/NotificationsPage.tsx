import { Bell } from "lucide-react";
import { readOfStore } from "../../lib/read";
import { Button, ReadView } from "../../ui";
import { unreadLine } from "./NotificationBell";
import { NotificationItem } from "./NotificationItem";
import { useNotificationStore } from "./notificationStore";

export function NotificationsPage() {
  const notifications = useNotificationStore((state) => state.notifications);
  const markAllRead = useNotificationStore((state) => state.markAllRead);
  const loaded = useNotificationStore((state) => state.loaded);
  const lastError = useNotificationStore((state) => state.lastError);
  const read = readOfStore(notifications, { loading: !loaded, error: lastError });
  const unread = notifications.filter((notification) => !notification.read).length;

  return (
    <div className="mx-auto max-w-3xl space-y-4">
      <div className="flex items-center justify-between">
        <div>
          <h2 className="text-lg font-semibold">Notifications</h2>
          {read.state === "ready" && <p className="text-sm text-muted">{unreadLine(unread)}</p>}
        </div>
        {unread > 0 && (
          <Button variant="outline" size="sm" onClick={() => void markAllRead()}>
            Mark all read
          </Button>
        )}
      </div>
      <ReadView read={read} failureTitle="Couldn't load notifications" retry={() => void useNotificationStore.getState().load()}>
        {() =>
          notifications.length === 0 ? (
            <div className="flex flex-col items-center gap-2 rounded-xl border border-dashed border-border p-10 text-center">
              <Bell className="h-6 w-6 text-muted" aria-hidden />
              <p className="font-medium">No notifications yet</p>
              <p className="max-w-sm text-sm text-muted">
                Meeting summaries, action items, and announcements from the Velmor team will show up here.
              </p>
            </div>
          ) : (
            <div className="space-y-2">
              {notifications.map((notification) => (
                <NotificationItem key={notification.id} notification={notification} />
              ))}
            </div>
          )
        }
      </ReadView>
    </div>
  );
}
