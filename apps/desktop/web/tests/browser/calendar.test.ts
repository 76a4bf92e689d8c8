// Tasks, the home page and the calendar in Chromium against the backend stand-in.
import { beforeEach, describe, expect, it } from "vitest";
import { ADA, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

const HOUR = 3_600_000;
/** Local wall-clock times of the browser (it runs in the test's zone). */
function todayAt(hour: number, minute = 0, dayOffset = 0): string {
  const date = new Date();
  date.setDate(date.getDate() + dayOffset);
  date.setHours(hour, minute, 0, 0);
  return date.toISOString();
}

function event(id: string, title: string, startsAt: string, endsAt: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    owner_id: ADA.id,
    title,
    notes: null,
    starts_at: startsAt,
    ends_at: endsAt,
    source: "google",
    sync_state: "synced",
    external_id: null,
    external_calendar_id: null,
    source_meeting_id: null,
    source_action_item_id: null,
    metadata: {},
    deleted_at: null,
    ...extra,
  };
}

function actionItem(id: string, title: string, state: string, due: string | null, extra: Record<string, unknown> = {}) {
  return {
    id,
    owner_id: ADA.id,
    title,
    state,
    priority: "high",
    proposed_due_at: due,
    proposed_owner: null,
    accepted_at: state === "accepted" ? new Date(Date.now() - 24 * HOUR).toISOString() : null,
    dismissed_at: null,
    meeting_id: "m1",
    created_at: new Date().toISOString(),
    ...extra,
  };
}

function seed(tables: Record<string, Record<string, unknown>[]> = {}) {
  const base = accountSeed();
  return {
    ...base,
    tables: {
      ...base.tables,
      meetings: [{ id: "m1", owner_id: ADA.id, title: "Pricing review", status: "completed", kind: "meeting", created_at: todayAt(8, 0, -2), recording_started_at: todayAt(8, 0, -2), duration_seconds: 1500 }],
      calendar_events: [],
      action_items: [],
      tasks: [],
      ...tables,
    },
    ownerColumns: { ...base.ownerColumns, meetings: "owner_id", calendar_events: "owner_id", action_items: "owner_id", tasks: "owner_id" },
    foreignKeys: { action_items: { meeting_id: "meetings.id" } },
    defaults: { calendar_events: { id: "$uuid", deleted_at: null, external_id: null, external_calendar_id: null } },
  };
}

async function signedIn(path: string) {
  const opened = await openPage("/sign-in");
  await signIn(opened.page);
  await waitForPath(opened.page, "/");
  if (path !== "/") {
    await opened.page.goto(opened.page.url().replace(/\/$/, path));
  }
  return opened;
}

describe("tasks page", () => {
  beforeEach(async () => {
    await standIn.reset(
      seed({
        action_items: [
          actionItem("late", "Send the revised quote", "accepted", todayAt(0, 1, -1)),
          actionItem("ask", "Book the follow-up", "pending", todayAt(12, 0, 2)),
          actionItem("gone", "Draft the memo", "dismissed", null),
          actionItem("undated", "Share the deck", "accepted", null),
        ],
      }),
    );
  });

  it("groups action items by due date, counts them, and accepts a pending one", async () => {
    const { page } = await signedIn("/tasks?highlight=ask");
    const groups = page.locator("[data-bucket]");
    await groups.first().waitFor();
    expect(await groups.evaluateAll((cards) => cards.map((card) => card.getAttribute("data-bucket")))).toEqual([
      "Overdue",
      "Awaiting your call",
      "No due date",
    ]);
    expect(await page.locator('[data-counter="Overdue"] p').nth(1).textContent()).toBe("1");
    expect(await page.locator('[data-counter="Open"] p').nth(1).textContent()).toBe("3");
    // The highlight flashes the row and then leaves the address.
    await waitForPath(page, "/tasks");

    await page.locator('[data-item-id="ask"]').getByRole("button", { name: "Accept" }).click();
    await page.locator('[data-bucket="This week"]').getByText("Book the follow-up").waitFor();
    const stored = (await standIn.rows("action_items")).find((row) => row.id === "ask");
    expect(stored).toMatchObject({ state: "accepted" });
    expect(stored?.accepted_at).toBeTruthy();

    await page.getByPlaceholder("Search tasks…").fill("pricing");
    await page.getByText("Send the revised quote").waitFor(); // the meeting's title matches too
    await page.getByPlaceholder("Search tasks…").fill("nothing like this");
    await page.getByText("Nothing matches").waitFor();
  });
});

describe("home page", () => {
  it("lists the next week's online meetings, open action items and recent recordings", async () => {
    await standIn.reset(
      seed({
        calendar_events: [
          event("zoom", "Customer call", todayAt(10, 0, 1), todayAt(10, 45, 1), { metadata: { meeting_url: "https://acme.zoom.us/j/123" } }),
          event("lunch", "Lunch", todayAt(12, 0, 1), todayAt(13, 0, 1)),
          event("unsafe", "Standup", todayAt(9, 0, 2), todayAt(9, 15, 2), { metadata: { meeting_url: "http://192.168.1.2/x" } }),
        ],
        action_items: [actionItem("ask", "Book the follow-up", "pending", todayAt(12, 0, 2))],
      }),
    );
    const { page } = await signedIn("/");
    const panel = page.getByTestId("upcoming-panel");
    await panel.getByText("Customer call").waitFor();
    await expect(panel.getByText("45 min · Google").count()).resolves.toBe(1);
    await expect(panel.getByRole("button", { name: "Open & Record" }).count()).resolves.toBe(1);
    await expect(panel.getByText("Lunch").count()).resolves.toBe(0);
    await expect(panel.getByText("Standup").count()).resolves.toBe(0); // its link is refused and no service is named
    await page.getByText("Book the follow-up").waitFor();
    await page.getByText("Pricing review").first().waitFor();

    // The brief of who the call is with, fetched once per opening and again on "Refresh".
    await standIn.scriptFunction("meeting-prep", {
      json: { brief: { headline: "Renewal is due in May", people: [{ name: "Bob Stone", known: true }], sections: [] } },
    });
    await panel.getByRole("button", { name: "Prep" }).click();
    await page.getByText("Renewal is due in May").waitFor();
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.waitForTimeout(500);
    const prepCalls = (await standIn.calls()).functions.filter((call) => call.name === "meeting-prep").map((call) => call.body);
    expect(prepCalls).toEqual([{ calendar_event_id: "zoom" }, { calendar_event_id: "zoom", force: true }]);
  });
});

describe("calendar page", () => {
  beforeEach(async () => {
    const overlapping = ["Design", "Budget", "Hiring", "Roadmap", "Retro"].map((title, index) =>
      event(`o${index}`, title, todayAt(10, 0), todayAt(11, 0)),
    );
    await standIn.reset(
      seed({
        calendar_events: [
          ...overlapping,
          event("night", "Night shift", todayAt(22, 0), todayAt(2, 0, 1), { source: "velmor", sync_state: "local_only" }),
        ],
      }),
    );
  });

  it("lays out overlapping events with a more-chip and opens a popover", async () => {
    const { page } = await signedIn("/calendar");
    await page.getByTestId("time-grid").waitFor();
    const today = page.locator(`[data-day-column="${await page.evaluate(() => new Date().toDateString())}"]`);
    await today.getByRole("button", { name: "+2 more" }).waitFor();
    const widths = await today.locator("[data-block-key^='event:o']").evaluateAll((blocks) =>
      blocks.map((block) => (block as HTMLElement).style.width),
    );
    expect(widths).toEqual(["calc(25% - 4px)", "calc(25% - 4px)", "calc(25% - 4px)"]);
    await today.locator("[data-block-key='event:o0']").click();
    await page.getByTestId("event-popover").getByText("Design").waitFor();
    await page.keyboard.press("Escape");

    // The chip opens the day view of that day.
    await today.getByRole("button", { name: "+2 more" }).click();
    await expect(page.locator("[data-day-column]").count()).resolves.toBe(1);
  });

  it("keeps an overnight event's span when only its title is edited", async () => {
    const { page } = await signedIn("/calendar");
    await page.locator("[data-block-key='event:night']").first().click();
    await page.getByRole("button", { name: "Edit" }).click();
    await page.getByLabel("Title").fill("Night shift (covered)");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText("Event updated").waitFor();
    const stored = (await standIn.rows("calendar_events")).find((row) => row.id === "night");
    expect(stored).toMatchObject({ title: "Night shift (covered)", starts_at: todayAt(22, 0), ends_at: todayAt(2, 0, 1) });
  });

  it("creates an event from a click on the grid, and switches views by key but not by chords", async () => {
    const { page } = await signedIn("/calendar");
    await page.getByTestId("time-grid").waitFor();
    await page.getByTestId("time-grid-scroller").evaluate((scroller) => scroller.scrollTo({ top: 0 }));
    const box = (await page.locator("[data-day-column]").first().boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + 48 * 2 + 20); // ~02:25 → snaps to 02:30
    await page.getByLabel("Title").fill("Early start");
    expect(await page.getByLabel("Start time").inputValue()).toBe("02:30");
    expect(await page.getByLabel("End time").inputValue()).toBe("03:00");
    await page.getByRole("button", { name: "Add event" }).click();
    await page.getByText("Saved to Velmor").waitFor();
    const created = (await standIn.rows("calendar_events")).find((row) => row.title === "Early start");
    expect(created).toMatchObject({ source: "velmor", sync_state: "local_only" });

    await page.keyboard.press("Control+m");
    await expect(page.getByTestId("month-grid").count()).resolves.toBe(0);
    await page.keyboard.press("m");
    await page.getByTestId("month-grid").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("velmor.calendar.view"))).toBe("month");
  });
});
