// The agreements step against the backend stand-in through the real client: what it
// records, that lost acceptances stop it, and that a lost consent attestation is logged
// without holding the user back.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0a1", email: "ada@example.com", password: "correct horse battery" };

let standIn: BackendStandIn;
let AgreementsStep: typeof import("./steps/AgreementsStep").AgreementsStep;
let toasts: typeof import("../../stores/toastStore");
let legal: typeof import("../legal");

beforeAll(async () => {
  standIn = await useStandIn();
  ({ AgreementsStep } = await import("./steps/AgreementsStep"));
  toasts = await import("../../stores/toastStore");
  legal = await import("../legal");
});

async function seedAndSignIn(readOnly: string[] = []) {
  standIn.reset({
    anyTable: true,
    ownerColumns: { legal_acceptances: "user_id", consent_attestations: "user_id" },
    defaults: { legal_acceptances: { accepted_at: "$now" } },
    readOnly,
    users: [{ id: ADA.id, email: ADA.email, password: ADA.password }],
  });
  const { BackendClient } = await import("../../backend/client");
  const { error } = await BackendClient.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
  expect(error).toBeNull();
}

async function agreeToEverything(next: Mock<() => void>) {
  render(<AgreementsStep next={next} />);
  const agree = screen.getByRole("button", { name: "Agree and continue" });
  const boxes = screen.getAllByRole("checkbox");
  expect(boxes).toHaveLength(5);
  for (const box of boxes.slice(0, 4)) fireEvent.click(box);
  expect(agree).toHaveProperty("disabled", true);
  fireEvent.click(boxes[4]);
  expect(agree).toHaveProperty("disabled", false);
  await act(async () => {
    fireEvent.click(agree);
    await vi.waitFor(() => expect(next.mock.calls.length + toasts.useToastStore.getState().toasts.length).toBeGreaterThan(0));
  });
}

beforeEach(() => toasts.useToastStore.setState({ toasts: [] }));
afterEach(cleanup);

describe("agreements step", () => {
  it("records all five documents at their versions and the consent attestation, then moves on", async () => {
    await seedAndSignIn();
    const next = vi.fn<() => void>();
    await agreeToEverything(next);
    expect(next).toHaveBeenCalledOnce();
    const acceptances = standIn.db.rows("legal_acceptances");
    expect(acceptances.map((row) => [row.document_type, row.document_version, row.context, row.user_id])).toEqual(
      legal.legalDocuments.map((document) => [document.type, document.version, "onboarding", ADA.id]),
    );
    expect(String(acceptances[0].user_agent).length).toBeGreaterThan(0);
    expect(standIn.db.rows("consent_attestations")).toMatchObject([
      {
        user_id: ADA.id,
        meeting_id: null,
        scope: "onboarding",
        capture_system_audio: null,
        attested_text: "I understand obtaining consent from everyone on a call is my responsibility",
        jurisdiction_notes: { acknowledged_non_hipaa: true, source: "onboarding" },
      },
    ]);
  });

  it("logs a lost consent attestation and moves on, writing the acceptances once", async () => {
    await seedAndSignIn(["consent_attestations"]);
    const result = await legal.recordConsentAttestation({ scope: "onboarding" });
    expect(result.ok).toBe(false);

    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    try {
      const next = vi.fn<() => void>();
      await agreeToEverything(next);
      expect(next).toHaveBeenCalledOnce();
      expect(toasts.useToastStore.getState().toasts).toEqual([]);
      expect(standIn.db.rows("legal_acceptances")).toHaveLength(legal.legalDocuments.length);
      expect(logged).toHaveBeenCalledWith("consent attestation not recorded:", expect.any(String));
    } finally {
      logged.mockRestore();
    }
  });

  it("stays and says so when the acceptances are not kept", async () => {
    await seedAndSignIn(["legal_acceptances"]);
    const next = vi.fn<() => void>();
    await agreeToEverything(next);
    expect(next).not.toHaveBeenCalled();
    expect(toasts.useToastStore.getState().toasts).toMatchObject([
      { variant: "warning", title: "Couldn't record your agreement", description: expect.stringContaining("Couldn't record agreement") },
    ]);
    expect(screen.getByRole("button", { name: "Agree and continue" })).toHaveProperty("disabled", false);
  });

  it("answers not signed in without a user, and records nothing for an empty list", async () => {
    await seedAndSignIn();
    await legal.recordLegalAcceptance([], "onboarding");
    expect(standIn.db.rows("legal_acceptances")).toEqual([]);
    const { BackendClient } = await import("../../backend/client");
    await BackendClient.auth.signOut();
    expect(await legal.recordConsentAttestation({ scope: "onboarding" })).toEqual({ ok: false, error: "not signed in" });
  });
});
