// In-app notifications: the store kept live per user, the header's bell, the page and polls.
export { useNotificationStore, notificationLifecycle, type Notification } from "./notificationStore";
export { NotificationBell } from "./NotificationBell";
export { NotificationItem } from "./NotificationItem";
export { NotificationsPage } from "./NotificationsPage";
export { PollPage } from "./PollPage";
