import { beforeEach, describe, expect, it } from "vitest";
import { ADA, accountSeed, onboardToTheSampleStep, useBrowser, signUp } from "./harness";

const { standIn, openPage, waitForPath, signIn } = useBrowser();

/** Sign-up signs the newcomer in at once, with a profile that has no onboarding stamp yet. */
function newcomerSeed() {
  const seed = accountSeed({ anyTable: true });
  return {
    ...seed,
    ownerColumns: { profiles: "id", legal_acceptances: "user_id", consent_attestations: "user_id", meetings: "owner_id" },
    defaults: { legal_acceptances: { accepted_at: "$now" } },
    auth: {
      ...seed.auth,
      autoconfirm: true,
      newUserRows: [{ table: "profiles", row: { id: "$user.id", email: "$user.email", full_name: "$user.user_metadata.full_name" } }],
    },
  };
}

beforeEach(async () => {
  await standIn.reset(newcomerSeed());
});

describe("onboarding", () => {
  it("takes a new account through every step to the dashboard", async () => {
    const { page } = await openPage("/sign-up");
    await signUp(page, "Grace Hopper", "grace@example.com", "cobol and compilers");
    await waitForPath(page, "/onboarding");

    await page.getByRole("heading", { name: "Welcome to Velmor" }).waitFor();
    await page.getByRole("button", { name: "Let's go" }).click();

    await page.getByText("Step 1 of 7").waitFor();
    await page.getByRole("radio", { name: /Business/ }).click();
    await page.getByRole("button", { name: "Continue" }).click();

    await page.getByText("Step 2 of 7").waitFor();
    await page.getByRole("button", { name: "Read Privacy Policy" }).click();
    await page.getByText("We never sell your data.", { exact: false }).waitFor();
    const agree = page.getByRole("button", { name: "Agree and continue" });
    for (const box of await page.getByRole("checkbox").all()) await box.click();
    await agree.click();

    await page.getByText("Step 3 of 7").waitFor();
    await page.getByRole("radio", { name: /Zero third-party training/ }).click();
    await page.getByRole("button", { name: "Continue" }).click();

    await page.getByText("Step 4 of 7").waitFor();
    const continueButton = page.getByRole("button", { name: "Continue" });
    expect(await continueButton.isDisabled()).toBe(true);
    await page.getByTestId("permission-mic").getByRole("button", { name: "Grant" }).click();
    await page.getByTestId("permission-system").getByRole("button", { name: "Grant" }).click();
    await continueButton.click();

    await page.getByText("Tell Velmor about your business").waitFor();
    await page.getByLabel("Who's your typical customer?").fill("  Founder-led SaaS teams  ");
    await page.getByText("1 of 4 filled", { exact: false }).waitFor();
    await page.getByRole("button", { name: "Save and continue" }).click();

    await page.getByText("Connect your tools").waitFor();
    const sections = await page.getByRole("region").evaluateAll((nodes) => nodes.map((node) => node.getAttribute("aria-label")));
    expect(sections).toEqual(["CRM — auto-build your brain", "Calendar & email"]);
    await page.getByRole("button", { name: "Continue" }).click();

    await page.getByText("Try your first recording").waitFor();
    await page.getByRole("button", { name: "Finish setup" }).click();

    await page.getByText("You're set up").waitFor();
    await page.getByRole("button", { name: "Enter Velmor" }).click();
    await waitForPath(page, "/");
    await expect(page.getByTestId("sidebar-user-name").textContent()).resolves.toBe("Grace Hopper");

    const profile = (await standIn.rows("profiles")).find((row) => row.email === "grace@example.com")!;
    expect(profile).toMatchObject({
      account_type: "business",
      privacy_mode: true,
      business_context: "Who's your typical customer?\nFounder-led SaaS teams",
      profile_facts: { target_customer: "Founder-led SaaS teams" },
    });
    expect(profile.onboarding_completed_at).toEqual(expect.any(String));
    expect((await standIn.rows("legal_acceptances")).filter((row) => row.user_id === profile.id)).toHaveLength(5);
    expect(await standIn.rows("consent_attestations")).toHaveLength(1);

    // Finished: the page no longer shows a step and sends the user home.
    await page.goto(page.url().replace(/\/$/, "/onboarding"));
    await waitForPath(page, "/");
  });

  it("writes the stamp before the sample meeting, so a failed meeting still ends onboarding", async () => {
    const seed = newcomerSeed();
    await standIn.reset({
      ...seed,
      tables: { profiles: [{ id: ADA.id, email: ADA.email, full_name: ADA.fullName }] },
      readOnly: ["meetings"],
    });
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/onboarding");
    await onboardToTheSampleStep(page);

    await page.getByRole("button", { name: "Start a recording" }).click();
    await page.getByText("Couldn't start the recording").waitFor();
    expect(await page.getByRole("button", { name: "Start a recording" }).isEnabled()).toBe(true);
    const [profile] = await standIn.rows("profiles");
    expect(profile).toMatchObject({ account_type: "personal", privacy_mode: false });
    expect(profile.onboarding_completed_at).toEqual(expect.any(String));
    expect(await standIn.rows("meetings")).toEqual([]);
  });

  it("sends a user who already finished straight to the app", async () => {
    const { page } = await openPage("/sign-in?redirect=%2Fonboarding");
    await signIn(page);
    await waitForPath(page, "/");
    await expect(page.getByTestId("sidebar-user-name").textContent()).resolves.toBe(ADA.fullName);
  });
});
