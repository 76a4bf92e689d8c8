// The "meeting/:id" dispatcher against the stand-in: it follows a processing meeting until
// the backend finishes it, and tells a calendar event from an id it cannot open.
import { act, cleanup, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const USER = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000000e5", email: "ida@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let meetings: typeof import(".");
let auth: typeof import("../../stores/authStore");
const started: (string | null)[] = [];

beforeAll(async () => {
  standIn = await useStandIn();
  meetings = await import(".");
  auth = await import("../../stores/authStore");
});

beforeEach(async () => {
  standIn.reset({
    tables: {
      meetings: [{ id: "m1", owner_id: USER.id, title: "Retro", kind: "meeting", status: "processing" }],
      calendar_events: [{ id: "ev1", title: "Design review", metadata: {} }],
    },
    ownerColumns: { meetings: "owner_id" },
    users: [{ id: USER.id, email: USER.email, password: USER.password }],
  });
  await auth.useAuthStore.getState().signIn({ email: USER.email, password: USER.password });
  meetings.useMeetingStore.getState().clear();
  started.length = 0;
});

afterEach(cleanup);

function open(id: string) {
  render(
    <MemoryRouter initialEntries={[`/meeting/${id}`]}>
      <Routes>
        <Route
          path="meeting/:id"
          element={
            <meetings.MeetingPage
              live={(m) => <p>live {m.id}</p>}
              detail={(m) => <p>detail {m.status}</p>}
              startRecording={(title) => started.push(title)}
              joinMeeting={() => null}
            />
          }
        />
      </Routes>
    </MemoryRouter>,
  );
}

describe("MeetingPage", () => {
  it("shows a processing meeting until the backend completes it, then its detail page", async () => {
    open("m1");
    await screen.findByText("Transcribing and summarizing your recording…", undefined, { timeout: 10_000 });
    standIn.db.update("meetings", { kind: "service" }, (row) => row.id === "m1", { status: "completed" });
    await screen.findByText("detail completed", undefined, { timeout: 5_000 });
  });

  it("offers to record a calendar event without a recording", async () => {
    open("ev1");
    await screen.findByText("This calendar event doesn't have a recording yet.", undefined, { timeout: 10_000 });
    expect(screen.getByText("Design review")).toBeTruthy();
    expect(screen.queryByText("Join meeting")).toBeNull();
    act(() => screen.getByText("Start recording").click());
    expect(started).toEqual(["Design review"]);
  });

  it("says it cannot open any other id", async () => {
    open("nothing-here");
    await screen.findByText("Couldn't open this meeting", undefined, { timeout: 10_000 });
    expect(screen.getByText("It may have been deleted, or you don't have access to it.")).toBeTruthy();
  });
});
