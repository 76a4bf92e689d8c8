import {
  AlarmClock,
  Bell,
  CalendarClock,
  FilePen,
  FileSearch,
  FileText,
  Gauge,
  ListChecks,
  Megaphone,
  Plug,
  RefreshCw,
  ShieldCheck,
  UserCheck,
  UserPlus,
  Vote,
  X,
  type LucideIcon,
} from "lucide-react";
import { Link } from "react-router";
import { mergeClasses } from "../../lib/mergeClasses";
import { formatAge } from "../../lib/relativeTime";
import { safeNextPath } from "../../lib/safeNextPath";
import { useNotificationStore, type Notification } from "./notificationStore";

const ICONS: Record<string, LucideIcon> = {
  meeting_starting: CalendarClock,
  meeting_summary: FileText,
  action_items: ListChecks,
  doc_needs_input: FilePen,
  doc_data_extracted: FileSearch,
  task_due: AlarmClock,
  integration: Plug,
  usage_threshold: Gauge,
  compliance: ShieldCheck,
  sync: RefreshCw,
  person_enriched: UserCheck,
  broadcast_message: Megaphone,
  poll_message: Vote,
  workspace_member_joined: UserPlus,
};

/**
 * The backend's link, when it is a path of this application: it must pass the redirect rule
 * (a "/" path, never "//"). Anything else (another site, a script address) gets no link.
 */
export function inAppHref(href: string | undefined): string | null {
  if (!href) return null;
  return safeNextPath(href) === href ? href : null;
}

interface NotificationItemProps {
  notification: Notification;
  dense?: boolean;
  onNavigate?: () => void;
}

export function NotificationItem({ notification, dense = false, onNavigate }: NotificationItemProps) {
  const markRead = useNotificationStore((state) => state.markRead);
  const dismiss = useNotificationStore((state) => state.dismiss);
  const Icon = ICONS[notification.type] ?? Bell;
  const href = inAppHref(notification.actionHref);

  return (
    <div
      data-testid="notification"
      className={mergeClasses("group relative flex gap-3 rounded-lg", dense ? "p-2" : "border border-border p-3")}
    >
      <div
        className={mergeClasses(
          "mt-0.5 flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-surface-raised",
          notification.urgent && "bg-danger/15 text-danger",
          notification.read && "opacity-60",
        )}
      >
        <Icon className="h-4 w-4" aria-hidden />
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          {!notification.read && (
            <span
              aria-label="unread"
              className={mergeClasses("h-2 w-2 shrink-0 rounded-full", notification.urgent ? "bg-danger" : "bg-accent")}
            />
          )}
          <p className={mergeClasses("truncate text-sm font-medium", notification.read && "text-muted")}>
            {notification.title}
          </p>
          <span className="ml-auto shrink-0 text-xs text-muted">{formatAge(notification.createdAt)}</span>
        </div>
        {notification.description && <p className="mt-0.5 text-sm text-muted">{notification.description}</p>}
        <div className="mt-1 flex gap-3 text-xs">
          {notification.actionLabel &&
            (href ? (
              <Link
                to={href}
                className="font-medium text-accent hover:underline"
                onClick={() => {
                  void markRead(notification.id);
                  onNavigate?.();
                }}
              >
                {notification.actionLabel}
              </Link>
            ) : (
              <span className="font-medium text-muted">{notification.actionLabel}</span>
            ))}
          {!notification.read && (
            <button type="button" className="text-muted hover:text-foreground" onClick={() => void markRead(notification.id)}>
              Mark read
            </button>
          )}
        </div>
      </div>
      <button
        type="button"
        aria-label="dismiss"
        // Faded out rather than taken out of the page, so that Tab still reaches it.
        className="absolute right-2 top-2 rounded p-1 text-muted opacity-0 hover:text-foreground focus-visible:opacity-100 group-hover:opacity-100"
        onClick={(event) => {
          event.stopPropagation();
          void dismiss(notification.id);
        }}
      >
        <X className="h-3.5 w-3.5" />
      </button>
    </div>
  );
}
