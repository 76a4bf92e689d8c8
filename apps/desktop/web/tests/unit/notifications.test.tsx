// Notifications against the backend stand-in through the real backend client, and the bell
// and items as rendered.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { formatAge } from "../../src/lib/relativeTime";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000a1", email: "ada@example.com", password: "correct horse battery" };
const BOB = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000b2", email: "bob@example.com", password: "another horse battery" };
const service = { kind: "service" } as const;

let standIn: BackendStandIn;
let backend: typeof import("../../src/backend/client");
let toasts: typeof import("../../src/stores/toastStore");
let auth: typeof import("../../src/stores/authStore");
let notifications: typeof import("../../src/features/notifications");
let item: typeof import("../../src/features/notifications/NotificationItem");
let bell: typeof import("../../src/features/notifications/NotificationBell");

const store = () => notifications.useNotificationStore.getState();
const titles = () => store().notifications.map((notification) => notification.title);

async function until(condition: () => boolean, what: string): Promise<void> {
  for (let i = 0; i < 300 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  if (!condition()) throw new Error(`timed out waiting for ${what}`);
}

function row(id: string, minutesAgo: number, extra: Record<string, unknown> = {}) {
  return {
    id,
    user_id: ADA.id,
    type: "meeting_summary",
    title: `Notification ${id}`,
    description: null,
    created_at: new Date(Date.now() - minutesAgo * 60_000).toISOString(),
    read_at: null,
    dismissed_at: null,
    urgent: false,
    action_label: null,
    action_href: null,
    ...extra,
  };
}

beforeAll(async () => {
  standIn = await useStandIn();
  backend = await import("../../src/backend/client");
  toasts = await import("../../src/stores/toastStore");
  auth = await import("../../src/stores/authStore");
  notifications = await import("../../src/features/notifications");
  item = await import("../../src/features/notifications/NotificationItem");
  bell = await import("../../src/features/notifications/NotificationBell");
  // Loading the page modules beside a stand-in takes a while on a busy machine.
}, 30_000);

let stop: () => void = () => {};

beforeEach(async () => {
  stop();
  store().clear();
  toasts.useToastStore.getState().clear();
  standIn.reset({
    tables: {
      notifications: [
        row("n1", 5),
        row("n2", 1, { read_at: new Date().toISOString() }),
        row("n3", 10, { dismissed_at: new Date().toISOString() }),
        { ...row("b1", 1), user_id: BOB.id },
      ],
    },
    ownerColumns: { notifications: "user_id" },
    users: [ADA, BOB],
  });
  await backend.BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  await store().load(ADA.id);
  stop = store().subscribe(ADA.id);
  await until(() => backend.BackendClient.getChannels().some((channel) => channel.state === "joined"), "the channel");
});

afterEach(cleanup);
afterAll(async () => {
  stop();
  await backend.BackendClient.auth.signOut();
});

describe("NotificationStore", () => {
  it("loads the user's shown notifications, newest first, on notifications:{userId}", () => {
    expect(titles()).toEqual(["Notification n2", "Notification n1"]);
    expect(store().unreadCount()).toBe(1);
    expect(backend.BackendClient.getChannels().map((channel) => channel.subTopic)).toEqual([`notifications:${ADA.id}`]);
  });

  it("follows new, changed and dismissed-elsewhere notifications", async () => {
    standIn.db.insert("notifications", service, [row("n4", 0, { urgent: true })]);
    await until(() => titles()[0] === "Notification n4", "the new notification");
    standIn.db.update("notifications", service, (r) => r.id === "n1", { title: "Edited" });
    await until(() => titles().includes("Edited"), "the edit");
    expect(titles()).toEqual(["Notification n4", "Notification n2", "Edited"]);
    standIn.db.update("notifications", service, (r) => r.id === "n2", { dismissed_at: new Date().toISOString() });
    await until(() => !titles().includes("Notification n2"), "the dismissal");
    expect(titles()).toEqual(["Notification n4", "Edited"]);
  });

  it("marks read, marks all read and dismisses at once, and writes behind", async () => {
    standIn.db.insert("notifications", service, [row("n5", 2)]);
    await until(() => titles().length === 3, "the new notification");
    const reading = store().markRead("n1");
    expect(store().notifications.find((n) => n.id === "n1")?.read).toBe(true);
    await reading;
    const all = store().markAllRead();
    expect(store().unreadCount()).toBe(0);
    await all;
    const dismissing = store().dismiss("n2");
    expect(titles()).toEqual(["Notification n5", "Notification n1"]);
    await dismissing;
    const stored = standIn.db.select("notifications", service, (r) => r.user_id === ADA.id);
    expect(stored.filter((r) => r.read_at === null).map((r) => r.id)).toEqual(["n3"]);
    expect(stored.filter((r) => r.dismissed_at !== null).map((r) => r.id).sort()).toEqual(["n2", "n3"]);
  });

  it("sends nothing to mark all read when nothing is unread", async () => {
    await store().markRead("n1");
    standIn.db.failTable("notifications", { code: "XX000", message: "must not be called", methods: ["PATCH"] });
    await store().markAllRead();
    expect(toasts.useToastStore.getState().toasts).toEqual([]);
  });

  it("on a refused write says so and reloads what the backend holds", async () => {
    standIn.db.failTable("notifications", { code: "42501", message: "permission denied", methods: ["PATCH"] });
    await store().dismiss("n1");
    expect(toasts.useToastStore.getState().toasts).toMatchObject([
      { variant: "error", title: "Couldn't dismiss notification", description: "permission denied" },
    ]);
    expect(titles()).toEqual(["Notification n2", "Notification n1"]);
  });

  it("is empty without a signed-in user", async () => {
    auth.useAuthStore.setState({ user: null });
    await store().load();
    expect(titles()).toEqual([]);
  });
});

describe("the bell and the items", () => {
  const notification = (extra: Partial<import("../../src/features/notifications").Notification> = {}) => ({
    id: "x1",
    type: "action_items",
    title: "3 action items",
    createdAt: new Date(),
    read: false,
    urgent: false,
    dismissed: false,
    ...extra,
  });

  it.each([
    [0, null],
    [9, "9"],
    [10, "9+"],
  ])("%i unread read %s on the badge", (unread, text) => {
    expect(bell.badgeText(unread)).toBe(text);
  });

  it.each([
    ["/meetings/42", "/meetings/42"],
    ["//evil.example/x", null],
    ["https://evil.example", null],
    ["javascript:alert(1)", null],
    ["meetings/42", null],
  ])("the backend's link %s becomes the in-app link %s", (href, expected) => {
    expect(item.inAppHref(href)).toBe(expected);
  });

  it("links an action only to an in-app path, and shows the label alone otherwise", () => {
    render(
      <MemoryRouter>
        <item.NotificationItem notification={notification({ actionLabel: "Open", actionHref: "/meetings/42" })} />
        <item.NotificationItem notification={notification({ id: "x2", actionLabel: "Visit", actionHref: "//evil.example" })} />
        <item.NotificationItem notification={notification({ id: "x3", actionLabel: "Just a label" })} />
      </MemoryRouter>,
    );
    expect(screen.getByRole("link", { name: "Open" }).getAttribute("href")).toBe("/meetings/42");
    expect(screen.queryByRole("link", { name: "Visit" })).toBeNull();
    expect(screen.getByText("Visit").tagName).toBe("SPAN");
    expect(screen.queryByRole("link", { name: "Just a label" })).toBeNull();
    expect(screen.getAllByRole("button", { name: "Mark read" })).toHaveLength(3);
  });

  it("the bell shows the newest six and the unread count", () => {
    notifications.useNotificationStore.setState({
      notifications: Array.from({ length: 10 }, (_, i) => notification({ id: `b${i}`, title: `Item ${i}` })),
    });
    render(
      <MemoryRouter>
        <bell.NotificationBell />
      </MemoryRouter>,
    );
    expect(screen.getByTestId("notification-badge").textContent).toBe("9+");
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    expect(screen.getAllByTestId("notification")).toHaveLength(6);
    expect(screen.getByText("10 unread")).toBeTruthy();
    expect(screen.getByRole("link", { name: "View all notifications" }).getAttribute("href")).toBe("/notifications");
  });

  it("the bell shows a failed read as such, not as no notifications", () => {
    notifications.useNotificationStore.setState({ notifications: [], lastError: "Couldn't load notifications: statement timeout" });
    render(
      <MemoryRouter>
        <bell.NotificationBell />
      </MemoryRouter>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    expect(screen.getByText("Couldn't load notifications: statement timeout")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
    expect(screen.queryByText("No notifications yet.")).toBeNull();
    notifications.useNotificationStore.setState({ lastError: null });
  });
});

describe("formatAge", () => {
  const now = new Date("2026-03-10T12:00:00Z").getTime();
  it.each([
    [59_000, "59s"],
    [60_000, "1m"],
    [59 * 60_000 + 59_000, "59m"],
    [3_600_000, "1h"],
    [23 * 3_600_000, "23h"],
    [6 * 86_400_000, "6d"],
  ])("%i ms reads %s", (elapsed, text) => {
    expect(formatAge(now - elapsed, now)).toBe(text);
  });

  it("reads a week or more as the local short date", () => {
    // Noon UTC on 3 March is 3 March in every zone within eleven hours of UTC.
    expect(formatAge(now - 7 * 86_400_000, now)).toBe("Mar 3");
    // Late on 1 March UTC is already 2 March east of it.
    const late = new Date("2026-03-01T23:30:00Z");
    expect(formatAge(late, now)).toBe(late.getDate() === 2 ? "Mar 2" : "Mar 1");
  });
});
