// The meeting route against the stand-in: a quick start asked for while a meeting page is
// shown (a calendar event's "Start recording") starts at once, not when the user leaves.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useStandIn } from "./standin";

vi.setConfig({ testTimeout: 30_000, hookTimeout: 60_000 });

const ME = { id: "6a1c0000-0000-4000-8000-0000000000d1", email: "dee@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let routes: typeof import("../../src/app/meetingRoutes");
let frame: typeof import("../../src/app/signedInFrame");
let auth: typeof import("../../src/stores/authStore");
let backend: typeof import("../../src/backend/client");

beforeAll(async () => {
  standIn = await useStandIn({
    anyTable: true,
    users: [ME],
    ownerColumns: { meetings: "owner_id" },
    tables: { calendar_events: [{ id: "ev1", owner_id: ME.id, title: "Board sync", metadata: {} }] },
  });
  routes = await import("../../src/app/meetingRoutes");
  frame = await import("../../src/app/signedInFrame");
  auth = await import("../../src/stores/authStore");
  backend = await import("../../src/backend/client");
});

afterEach(cleanup);

let path = "";
function Where() {
  path = useLocation().pathname;
  return null;
}

describe("meeting route", () => {
  it("starts a quick start from a calendar event's page at once", async () => {
    await auth.useAuthStore.getState().signIn({ email: ME.email, password: ME.password });
    const { data } = await backend.BackendClient.auth.getUser();
    auth.useAuthStore.setState({ user: data.user });
    render(
      <MemoryRouter initialEntries={["/meeting/ev1"]}>
        <Where />
        <Routes>
          {/* As the application routes it: outside the frame, which brings the launcher. */}
          <Route element={<frame.OutsideFrame />}>
            <Route path="meeting/:id" element={<routes.MeetingRoute />} />
          </Route>
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.click(await screen.findByText("Start recording", undefined, { timeout: 15_000 }));
    await waitFor(() => expect(standIn.db.rows("meetings")).toHaveLength(1), { timeout: 10_000 });
    const created = standIn.db.rows("meetings")[0] as { id: string; title: string; status: string };
    expect(created).toMatchObject({ title: "Board sync", status: "recording" });
    await waitFor(() => expect(path).toBe(`/meeting/${created.id}`));
  });
});
