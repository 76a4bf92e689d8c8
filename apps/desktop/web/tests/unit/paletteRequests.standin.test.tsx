// The command palette on the routes that leave the frame (the account pages before the
// application, an invitation) and signed out, in the whole application against the stand-in:
// each of its actions either shows what it asked for there, or is not offered there; and
// nothing asked for there opens later, on another page.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../local-backend/src";
import { useAppWithOpenGates } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0d7", email: "ada@example.com", password: "correct horse battery" };
const SETTLED = { timeout: 15_000 };

/** What each palette action opens where it is offered. */
const ACTIONS = [
  { entry: "Start a new recording", shows: "Attach documents to this meeting" },
  { entry: "Ask Velmor", shows: "Ask Velmor" },
] as const;

/** The routes outside the frame, with the frame's own page as the one that shows both. */
const ROUTES: { open: string; outsideFrame: boolean; onboarded: boolean }[] = [
  { open: "/onboarding", outsideFrame: true, onboarded: false },
  { open: "/mfa/setup", outsideFrame: true, onboarded: true },
  { open: "/mfa/challenge", outsideFrame: true, onboarded: true },
  { open: "/legal-acceptance", outsideFrame: true, onboarded: true },
  { open: "/invite", outsideFrame: true, onboarded: true },
  { open: "/invite/tok-1", outsideFrame: true, onboarded: true },
  { open: "/tasks", outsideFrame: false, onboarded: true },
];

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;
let app: typeof import("../../src/app/AppRoot");
let auth: typeof import("../../src/stores/authStore");
let palette: typeof import("../../src/features/assist");
let recording: typeof import("../../src/features/recording");

function seed(onboarded: boolean) {
  standIn.reset({
    anyTable: true,
    users: [ADA],
    auth: { skipSecondStep: true },
    ownerColumns: { profiles: "id" },
    tables: {
      profiles: [{ id: ADA.id, email: ADA.email, full_name: "Ada", onboarding_completed_at: onboarded ? "2026-01-01T00:00:00Z" : null }],
    },
  });
  standIn.functions.set("velmor-agent", { sse: [JSON.stringify("not shown anywhere")] });
}

beforeAll(async () => {
  Element.prototype.scrollTo = () => {};
  Element.prototype.scrollIntoView = () => {};
  ({ standIn, client, app } = await useAppWithOpenGates());
  auth = await import("../../src/stores/authStore");
  palette = await import("../../src/features/assist");
  recording = await import("../../src/features/recording");
}, 60_000);

afterEach(() => {
  cleanup();
  // What one row asked for stays in the page-wide stores: the next row starts without it.
  recording.useNewRecordingStore.getState().close();
  palette.useAskDrawerStore.getState().reset();
  palette.useCommandPaletteStore.getState().setOpen(false);
});

/** Presses the shortcut until the palette is there to take it (it loads after the first page). */
async function openPalette(): Promise<HTMLElement> {
  return waitFor(() => {
    if (!screen.queryByRole("dialog", { name: "Command palette" })) fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    return screen.getByRole("dialog", { name: "Command palette" });
  }, SETTLED);
}

const offered = (dialog: HTMLElement) => [...dialog.querySelectorAll('[role="option"]')].map((option) => option.textContent ?? "");
const shown = (title: string) => screen.queryByRole("dialog", { name: title }) !== null;

async function runFromPalette(title: string): Promise<void> {
  const dialog = await openPalette();
  const option = [...dialog.querySelectorAll<HTMLElement>('[role="option"]')].find((item) => item.textContent === title);
  expect(option, `"${title}" in the palette`).toBeDefined();
  await act(async () => fireEvent.click(option!));
}

describe("the palette where the frame's overlays are not mounted", () => {
  it.each(ROUTES)("on $open: each action shows its overlay there or is not offered, and nothing opens later elsewhere", async ({ open, outsideFrame, onboarded }) => {
    seed(onboarded);
    await client.auth.signOut();
    expect((await client.auth.signInWithPassword(ADA)).error).toBeNull();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    render(
      <MemoryRouter initialEntries={[open]}>
        <app.AppRoot />
      </MemoryRouter>,
    );
    await waitFor(() => expect(auth.useAuthStore.getState().user?.id).toBe(ADA.id), SETTLED);
    if (!outsideFrame) await waitFor(() => expect(palette.useAskDrawerStore.getState().hosts).toBeGreaterThan(0), SETTLED);
    await openPalette();
    await act(async () => palette.useCommandPaletteStore.getState().setOpen(false));
    // Still where it was opened: outside the frame, nothing of the frame's overlays is mounted.
    if (outsideFrame) expect([palette.useAskDrawerStore.getState().hosts, recording.useNewRecordingStore.getState().hosts]).toEqual([0, 0]);

    for (const { entry, shows } of ACTIONS) {
      const dialog = await openPalette();
      if (!offered(dialog).includes(entry)) {
        expect(outsideFrame, `"${entry}" offered on ${open}`).toBe(true);
        await act(async () => palette.useCommandPaletteStore.getState().setOpen(false));
        continue;
      }
      await act(async () => fireEvent.click(screen.getByRole("option", { name: entry })));
      await waitFor(() => expect(shown(shows), `${shows} on ${open}`).toBe(true), SETTLED);
      await act(async () => fireEvent.keyDown(screen.getByRole("dialog", { name: shows }), { key: "Escape" }));
      await waitFor(() => expect(shown(shows)).toBe(false), SETTLED);
    }

    // On to a page of the frame: nothing asked for before opens there.
    if (!onboarded) {
      standIn.db.update("profiles", { kind: "service" }, () => true, { onboarding_completed_at: "2026-01-01T00:00:00Z" });
      await act(() => auth.useAuthStore.getState().refreshProfile());
    }
    await runFromPalette(outsideFrame ? "Tasks" : "Meetings");
    await waitFor(() => expect(palette.useAskDrawerStore.getState().hosts).toBeGreaterThan(0), SETTLED);
    await waitFor(() => expect(recording.useNewRecordingStore.getState().hosts).toBeGreaterThan(0), SETTLED);
    expect(ACTIONS.filter(({ shows }) => shown(shows))).toEqual([]);
    expect(recording.useNewRecordingStore.getState().isOpen).toBe(false);
    expect(palette.useAskDrawerStore.getState().open).toBe(false);
  });

  it("offers nothing signed out, and nothing asked for there opens once a user signs in", async () => {
    seed(true);
    await auth.useAuthStore.getState().signOut();
    render(
      <MemoryRouter initialEntries={["/sign-in"]}>
        <app.AppRoot />
      </MemoryRouter>,
    );
    const dialog = await openPalette();
    expect(offered(dialog)).toEqual([]);
    expect(dialog.textContent).toContain("No matches");
    await act(async () => palette.useCommandPaletteStore.getState().setOpen(false));

    expect((await auth.useAuthStore.getState().signIn(ADA)).ok).toBe(true);
    await waitFor(() => expect(recording.useNewRecordingStore.getState().hosts).toBeGreaterThan(0), SETTLED);
    await waitFor(() => expect(palette.useAskDrawerStore.getState().hosts).toBeGreaterThan(0), SETTLED);
    expect(ACTIONS.filter(({ shows }) => shown(shows))).toEqual([]);
  });
});
