import { Bell } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { Button, Popover, PopoverContent, PopoverTrigger, ReadFailure } from "../../ui";
import { NotificationItem } from "./NotificationItem";
import { useNotificationStore } from "./notificationStore";

const BELL_ITEMS = 6;

/** The unread count as the badge shows it. */
export function badgeText(unread: number): string | null {
  if (unread <= 0) return null;
  return unread > 9 ? "9+" : String(unread);
}

export function unreadLine(unread: number): string {
  return unread > 0 ? `${unread} unread` : "You're all caught up";
}

export function NotificationBell() {
  const notifications = useNotificationStore((state) => state.notifications);
  const markAllRead = useNotificationStore((state) => state.markAllRead);
  const loadError = useNotificationStore((state) => state.lastError);
  const [open, setOpen] = useState(false);
  const unread = notifications.filter((notification) => !notification.read).length;
  const badge = badgeText(unread);

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="icon" aria-label="Notifications" className="relative">
          <Bell className="h-4 w-4" />
          {badge && (
            <span
              data-testid="notification-badge"
              className="absolute -right-0.5 -top-0.5 min-w-4 rounded-full bg-danger px-1 text-[10px] font-semibold leading-4 text-white"
            >
              {badge}
            </span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-[400px] p-0">
        <div className="flex items-center justify-between border-b border-border px-4 py-3">
          <div>
            <p className="font-semibold">Notifications</p>
            {!loadError && <p className="text-xs text-muted">{unreadLine(unread)}</p>}
          </div>
          {unread > 0 && (
            <Button variant="ghost" size="sm" onClick={() => void markAllRead()}>
              Mark all read
            </Button>
          )}
        </div>
        <div className="max-h-[420px] overflow-y-auto p-2">
          {loadError ? (
            <ReadFailure
              compact
              title="Couldn't load notifications"
              reason={loadError}
              retry={() => void useNotificationStore.getState().load()}
            />
          ) : notifications.length === 0 ? (
            <p className="p-4 text-center text-sm text-muted">No notifications yet.</p>
          ) : (
            notifications
              .slice(0, BELL_ITEMS)
              .map((notification) => (
                <NotificationItem key={notification.id} notification={notification} dense onNavigate={() => setOpen(false)} />
              ))
          )}
        </div>
        <div className="border-t border-border p-2 text-center">
          <Link to="/notifications" className="text-sm text-accent hover:underline" onClick={() => setOpen(false)}>
            View all notifications
          </Link>
        </div>
      </PopoverContent>
    </Popover>
  );
}
