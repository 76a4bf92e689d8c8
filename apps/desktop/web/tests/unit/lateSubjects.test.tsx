// Answers that arrive after the page moved on, against the backend stand-in through the real
// client: each page or panel shows only what belongs to the event, team, invitation,
// workspace or meeting it shows now, and a sign-in started on a card outlives the card.
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import type { ScriptedCall } from "../../../../local-backend/src/types";
import { useStandIn } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-0000000ada51", email: "ada@example.com", password: "correct horse battery" };
const SLOW = 400;
const SETTLED = { timeout: 10_000 };

let standIn: BackendStandIn;
let toasts: typeof import("../../src/stores/toastStore");
let auth: typeof import("../../src/stores/authStore");

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const bodyOf = (call: ScriptedCall) => (call.body ?? {}) as Record<string, unknown>;
const toastTitles = () => toasts.useToastStore.getState().toasts.map((toast) => toast.title);

beforeAll(async () => {
  standIn = await useStandIn();
  toasts = await import("../../src/stores/toastStore");
  auth = await import("../../src/stores/authStore");
  await auth.useAuthStore.getState().init();
}, 60_000);

beforeEach(async () => {
  standIn.reset({
    anyTable: true,
    users: [ADA],
    ownerColumns: { workspace_members: "user_id" },
    foreignKeys: { workspace_members: { workspace_id: "workspaces.id" } },
    tables: {
      workspaces: [
        { id: "w-one", name: "Team One", owner_id: ADA.id, created_at: "2026-01-01T00:00:00Z" },
        { id: "w-two", name: "Team Two", owner_id: ADA.id, created_at: "2026-01-02T00:00:00Z" },
      ],
      workspace_members: [
        { workspace_id: "w-one", user_id: ADA.id, role: "owner" },
        { workspace_id: "w-two", user_id: ADA.id, role: "owner" },
      ],
    },
  });
  await auth.useAuthStore.getState().signIn(ADA);
  await vi.waitFor(() => expect(auth.useAuthStore.getState().user?.id).toBe(ADA.id));
  toasts.useToastStore.getState().clear();
});

afterEach(cleanup);

describe("meeting prep", () => {
  it.each([
    ["answer", { json: { brief: { headline: "Brief for A" } } }],
    ["failure", { status: 500, json: { error: { message: "A failed" } } }],
  ])("drops the first event's late %s once the dialog shows another event", async (_, late) => {
    standIn.scriptFunction("meeting-prep", (call) =>
      bodyOf(call).calendar_event_id === "a" ? { ...late, delayMs: SLOW } : { json: { brief: { headline: "Brief for B" } } },
    );
    const { MeetingPrepDialog } = await import("../../src/features/calendar/MeetingPrepDialog");
    const onClose = vi.fn();
    const view = render(<MeetingPrepDialog event={{ id: "a", title: "Alpha" }} onClose={onClose} />);
    await vi.waitFor(() => expect(standIn.functions.calls).toHaveLength(1));
    view.rerender(<MeetingPrepDialog event={null} onClose={onClose} />);
    view.rerender(<MeetingPrepDialog event={{ id: "b", title: "Beta" }} onClose={onClose} />);
    await vi.waitFor(() => screen.getByText("Brief for B"), SETTLED);
    await act(() => sleep(SLOW + 200));
    expect(screen.getByText("Meeting prep — Beta")).toBeTruthy();
    expect(screen.getByText("Brief for B")).toBeTruthy();
    expect(screen.queryByText("Brief for A")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(toastTitles()).toEqual([]);
  });
});

describe("team dashboard", () => {
  it("shows the new team's figures after a switch, never the old team's late ones", async () => {
    const figures = (meetings: number) => ({
      members: 2, meetings_this_week: meetings, meetings_total: 40, meetings_shared: 1, meetings_private: 1,
      action_items_open: 0, action_items_overdue: 0, by_member: [], recent: [],
    });
    standIn.scriptProcedure("workspace_manager_overview", (call) =>
      bodyOf(call).p_workspace_id === "w-one" ? { json: figures(111), delayMs: SLOW } : { json: figures(222) },
    );
    const workspaces = await import("../../src/features/workspaces");
    const { TeamDashboardPage } = await import("../../src/features/workspaces/TeamDashboardPage");
    await workspaces.useWorkspaceStore.getState().load(true);
    workspaces.useWorkspaceStore.getState().setActive("w-one");
    render(
      <MemoryRouter>
        <TeamDashboardPage />
      </MemoryRouter>,
    );
    await vi.waitFor(() => expect(standIn.procedures.calls.filter((call) => call.name === "workspace_manager_overview")).toHaveLength(1));
    act(() => workspaces.useWorkspaceStore.getState().setActive("w-two"));
    await vi.waitFor(() => screen.getByText("222"), SETTLED);
    await act(() => sleep(SLOW + 200));
    expect(screen.getByText("Team Two")).toBeTruthy();
    expect(screen.getByText("222")).toBeTruthy();
    expect(screen.queryByText("111")).toBeNull();
  });
});

describe("invitation page", () => {
  it("starts afresh for a second invitation link and joins that one", async () => {
    standIn.scriptFunction("workspace-invite-preview", (call) => ({ json: { workspace_name: `Team ${String(bodyOf(call).token)}`, role: "member" } }));
    standIn.scriptFunction("workspace-invite-accept", (call) => ({ json: { workspace_name: `Team ${String(bodyOf(call).token)}`, role: "member", already_member: false } }));
    const { InviteAcceptPage } = await import("../../src/features/workspaces/InviteAcceptPage");
    let navigate!: (path: string) => void;
    function Navigator() {
      navigate = useNavigate();
      return null;
    }
    render(
      <MemoryRouter initialEntries={["/invite/first"]}>
        <Navigator />
        <Routes>
          <Route path="/invite/:token" element={<InviteAcceptPage />} />
        </Routes>
      </MemoryRouter>,
    );
    await vi.waitFor(() => screen.getByRole("button", { name: /join/i }), SETTLED);
    fireEvent.click(screen.getByRole("button", { name: /join/i }));
    await vi.waitFor(() => screen.getByText("Team first"), SETTLED);
    await vi.waitFor(() => screen.getByText("You're in"), SETTLED);

    act(() => navigate("/invite/second"));
    await vi.waitFor(() => screen.getByRole("button", { name: /join/i }), SETTLED);
    expect(screen.queryByText("You're in")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /join/i }));
    await vi.waitFor(() => screen.getByText("Team second"), SETTLED);
    expect(standIn.functions.calls.filter((call) => call.name === "workspace-invite-accept").map((call) => bodyOf(call).token)).toEqual([
      "first",
      "second",
    ]);
  });
});

describe("digest card", () => {
  it("leaves the old workspace at once on a switch, and shows none when the new one fails to load", async () => {
    const owner = [{ user_id: ADA.id, role: "owner", full_name: "Ada", email: ADA.email }];
    standIn.scriptProcedure("workspace_roster", (call) =>
      bodyOf(call).p_workspace_id === "w-one"
        ? { json: owner }
        : { status: 500, json: { code: "XX000", message: "roster unavailable" }, delayMs: SLOW },
    );
    const workspaces = await import("../../src/features/workspaces");
    const { DigestPrefsCard } = await import("../../src/features/knowledge/components/DigestPrefsCard");
    await workspaces.useWorkspaceStore.getState().load(true);
    workspaces.useWorkspaceStore.getState().setActive("w-one");
    render(<DigestPrefsCard />);
    await screen.findByRole("switch", { name: "In-app digest" }, SETTLED);

    act(() => workspaces.useWorkspaceStore.getState().setActive("w-two"));
    expect(screen.queryByRole("switch", { name: "In-app digest" })).toBeNull();
    await vi.waitFor(() => expect(toastTitles()).toEqual(["Couldn't load digest prefs"]), SETTLED);
    expect(screen.queryByTestId("digest-prefs")).toBeNull();
  });
});

describe("captures", () => {
  const capture = (meeting: string, key: string, value: string) =>
    ({ meeting_id: meeting, owner_id: ADA.id, var_key: key, label: key, field_type: null, audience: null, value, source_quote: null, captured_via: "manual" }) as const;

  it("keep what changed while the stored rows were on their way", async () => {
    const { capturesReducer } = await import("../../src/features/document-fill/captures");
    let state = capturesReducer({}, { type: "reset" });
    state = capturesReducer(state, { type: "saved", row: capture("m1", "name", "Ada (typed)") });
    state = capturesReducer(state, { type: "changed", eventType: "DELETE", row: null, old: { var_key: "date" } });
    state = capturesReducer(state, {
      type: "loaded",
      rows: [capture("m1", "name", "Ada (stored)"), capture("m1", "date", "May 1"), capture("m1", "city", "Paris")],
      deleted: ["date"],
    });
    expect(Object.fromEntries(Object.entries(state).map(([key, row]) => [key, row.value]))).toEqual({ name: "Ada (typed)", city: "Paris" });
  });

  it("drop a save for the meeting the panel showed before", async () => {
    const { useCaptures } = await import("../../src/features/document-fill/useCaptures");
    const { result, rerender } = renderHook(({ meeting }) => useCaptures(meeting), { initialProps: { meeting: "m1" } });
    rerender({ meeting: "m2" });
    act(() => result.current.saved(capture("m1", "name", "Ada")));
    act(() => result.current.saved(capture("m2", "city", "Paris")));
    await act(() => sleep(200));
    expect(Object.keys(result.current.captures)).toEqual(["city"]);
  });
});
