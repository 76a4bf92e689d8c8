// The last click of onboarding against the backend stand-in: when the onboarding stamp is not
// written, the page says so and stays on its step instead of entering the app (which would send
// the user back to the first step); once the write goes through, the same click enters.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0b2", email: "ada@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let OnboardingPage: typeof import("./OnboardingPage").OnboardingPage;
let toasts: typeof import("../../stores/toastStore");
let auth: typeof import("../../stores/authStore");

beforeAll(async () => {
  standIn = await useStandIn();
  ({ OnboardingPage } = await import("./OnboardingPage"));
  toasts = await import("../../stores/toastStore");
  auth = await import("../../stores/authStore");
}, 30_000);

afterEach(cleanup);

const click = (name: string) => act(async () => void fireEvent.click(screen.getByRole("button", { name })));
const waitForText = (text: string) => vi.waitFor(() => screen.getByText(text), { timeout: 10_000 });

describe("finishing onboarding", () => {
  it("says 'Couldn't finish setup' and stays when the stamp is not written, then enters once it is", async () => {
    standIn.reset({
      anyTable: true,
      tables: { profiles: [{ id: ADA.id, email: ADA.email, full_name: "Ada Lovelace" }] },
      ownerColumns: { profiles: "id", legal_acceptances: "user_id", consent_attestations: "user_id" },
      defaults: { legal_acceptances: { accepted_at: "$now" } },
      users: [ADA],
    });
    const { BackendClient } = await import("../../backend/client");
    const { data } = await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    auth.useAuthStore.setState({ user: data.user, isInitialized: true });
    await auth.useAuthStore.getState().refreshProfile();
    toasts.useToastStore.getState().clear();

    render(
      <MemoryRouter initialEntries={["/onboarding"]}>
        <Routes>
          <Route path="/onboarding" element={<OnboardingPage />} />
          <Route path="/" element={<p>the dashboard</p>} />
        </Routes>
      </MemoryRouter>,
    );
    await click("Let's go");
    await waitForText("Step 1 of 7");
    await click("Continue");
    await waitForText("Step 2 of 7");
    for (const box of screen.getAllByRole("checkbox")) fireEvent.click(box);
    await click("Agree and continue");
    await waitForText("Step 3 of 7");
    fireEvent.click(screen.getByRole("radio", { name: /Standard/ }));
    await click("Continue");
    await waitForText("Step 4 of 7");
    await click("Skip for now");
    await waitForText("Step 5 of 7");
    await click("Skip for now");
    await waitForText("Connect your tools");
    await click("Continue");
    await waitForText("Try your first recording");
    await click("Finish setup");
    await waitForText("You're set up");

    standIn.db.failTable("profiles", { code: "42501", message: "permission denied for table profiles", methods: ["PATCH"] });
    await click("Enter Velmor");
    await vi.waitFor(() => expect(toasts.useToastStore.getState().toasts).toHaveLength(1), { timeout: 10_000 });
    expect(toasts.useToastStore.getState().toasts[0]).toMatchObject({
      variant: "error",
      title: "Couldn't finish setup",
      description: expect.stringContaining("permission denied"),
    });
    expect(screen.getByRole("button", { name: "Enter Velmor" })).toBeTruthy();
    expect(standIn.db.rows("profiles")[0].onboarding_completed_at ?? null).toBeNull();

    standIn.db.failTable("profiles", null);
    await click("Enter Velmor");
    await waitForText("the dashboard");
    expect(standIn.db.rows("profiles")[0].onboarding_completed_at).toEqual(expect.any(String));
  });
});
