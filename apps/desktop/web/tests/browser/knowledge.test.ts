import { beforeEach, describe, expect, it } from "vitest";
import type { Row, Seed } from "../../../../local-backend/src/types";
import { ADA, accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn, interfaceUrl } = useBrowser();

/** Ada's account with these tables (every other table exists, empty), her profile row extended by `profile`. */
function resetWith(tables: Record<string, Row[]>, { profile = {}, ...extra }: Partial<Seed> & { profile?: Row } = {}) {
  const seed = accountSeed();
  const profiles = seed.tables!.profiles.map((row) => ({ ...row, ...profile }));
  return standIn.reset({ ...seed, anyTable: true, ...extra, tables: { ...seed.tables, profiles, ...tables } });
}

beforeEach(async () => {
  await resetWith(
    {
      brain_entities: [
        { id: "p-jon", canonical_name: "Jonathan Smith", kind: "person", aliases: ["Jon", "JP from Globex"], mention_count: 4 },
        { id: "p-john", canonical_name: "Johnathan Smith", kind: "person", aliases: [], mention_count: 1 },
        { id: "p-ann", canonical_name: "Ann Lee", kind: "person", aliases: [], mention_count: 2 },
      ],
      brain_facts: [
        { id: "f1", subject_entity_id: "p-jon", predicate: "role", claim: "Runs procurement", confidence: 0.9, status: "active" },
        { id: "f2", subject_entity_id: "p-jon", predicate: "employer", claim: "Works at Globex", confidence: 0.7, status: "active" },
      ],
    },
    { rpc: { merge_entities: { json: null } } },
  );
});

describe("people and duplicates", () => {
  it("proposes two spellings of one person and merges the weaker into the stronger", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.goto(`${interfaceUrl}/relationships`);
    await page.getByText("3 people").waitFor();
    await page.getByRole("button", { name: /1 possible duplicate — review & merge/ }).click();
    const card = page.getByTestId("duplicate-cluster");
    await card.getByText("Possibly the same person").waitFor();
    await page.screenshot({ path: "/tmp/knowledge-duplicates.png" });

    await card.getByRole("button", { name: "Merge 1 into Jonathan Smith" }).click();
    await page.getByText("Merged 1 entry into Jonathan Smith").waitFor();
    const { rpc } = await standIn.calls();
    expect(rpc.filter((call) => call.name === "merge_entities").map((call) => call.body)).toEqual([
      { p_survivor: "p-jon", p_duplicate: "p-john" },
    ]);
  });
});

describe("the entity page", () => {
  it("renames an entity, then splits the wrongly merged alias and fact into a new person", async () => {
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.goto(`${interfaceUrl}/entity/p-jon`);
    await page.getByRole("heading", { name: /Jonathan Smith/ }).waitFor();
    await page.getByText("also known as Jon, JP from Globex").waitFor();

    // The backend renames while the call runs; the page reloads the graph once it answers.
    await standIn.scriptProcedure("brain_update_entity", { json: null, delayMs: 500 });
    await page.getByRole("button", { name: "Edit" }).click();
    await page.getByLabel("Name").fill("  Jonathan A. Smith ");
    await page.getByRole("button", { name: "Save" }).click();
    await standIn.updateRows("brain_entities", { id: "p-jon" }, { canonical_name: "Jonathan A. Smith" });
    await page.getByText("Renamed").waitFor();

    // Split: the Globex alias and fact belong to someone else.
    await standIn.scriptProcedure("brain_split_entity", { json: "p-jp", delayMs: 500 });
    await page.getByRole("button", { name: "JP from Globex", exact: true }).click();
    await page.getByRole("button", { name: "Select Works at Globex" }).click();
    await page.getByText("2 selected — split into:").waitFor();
    await page.getByPlaceholder("New person's name").fill("Priya Patel");
    await page.screenshot({ path: "/tmp/knowledge-entity-split.png" });
    await page.getByRole("button", { name: "Split out" }).click();
    await standIn.insertRows("brain_entities", [
      { id: "p-jp", canonical_name: "Priya Patel", kind: "person", aliases: ["JP from Globex"], mention_count: 1 },
    ]);
    await standIn.updateRows("brain_entities", { id: "p-jon" }, { aliases: ["Jon"] });
    await standIn.updateRows("brain_facts", { id: "f2" }, { subject_entity_id: "p-jp" });

    await waitForPath(page, "/entity/p-jp");
    await page.getByRole("heading", { name: /Priya Patel/ }).waitFor();
    await page.getByText("Works at Globex").waitFor();
    await page.getByText("Moved the selected info into \"Priya Patel\".").waitFor();

    const { rpc } = await standIn.calls();
    expect(rpc.filter((call) => call.name.startsWith("brain_")).map((call) => [call.name, call.body])).toEqual([
      ["brain_update_entity", { p_entity: "p-jon", p_name: "Jonathan A. Smith", p_remove_aliases: null }],
      [
        "brain_split_entity",
        { p_entity: "p-jon", p_new_name: "Priya Patel", p_move_fact_ids: ["f2"], p_move_aliases: ["JP from Globex"] },
      ],
    ]);
    await page.getByRole("button", { name: "Back", exact: true }).click();
    await waitForPath(page, "/entity/p-jon");
    await page.getByRole("heading", { name: /Jonathan A\. Smith/ }).waitFor();
    await page.getByText("also known as Jon").waitFor();
  });
});

const suggestion = (id: string, key: string, value: string) => ({
  id,
  key,
  value,
  source_meeting_id: "m1",
  source_doc_id: null,
  created_at: "2026-03-02T10:00:00Z",
});

describe("profile context review", () => {
  it("keeps and drops suggestions without erasing one the backend added meanwhile, and the settings page shows the counts", async () => {
    await resetWith(
      { workspace_members: [{ workspace_id: "w1", user_id: ADA.id, role: "owner" }] },
      {
        profile: {
          profile_facts: { team: "Sales" },
          profile_facts_pending: [suggestion("s1", "role", "VP Sales"), suggestion("s2", "city", "Oslo")],
          profile_facts_dismissed: [],
        },
        rpc: { workspace_roster: { json: [{ user_id: ADA.id, role: "owner", full_name: ADA.fullName, email: ADA.email }] } },
      },
    );
    const { page } = await openPage("/sign-in");
    await signIn(page);
    await waitForPath(page, "/");
    await page.goto(`${interfaceUrl}/profile-context/review`);
    await page.getByRole("heading", { name: "2 suggestions to review" }).waitFor();

    // A meeting's analysis adds a suggestion after the page read the profile.
    await standIn.updateRows(
      "profiles",
      { id: ADA.id },
      {
        profile_facts_pending: [
          suggestion("s1", "role", "VP Sales"),
          suggestion("s2", "city", "Oslo"),
          suggestion("s3", "customer", "Mid-market SaaS"),
        ],
      },
    );
    const card = (value: string) => page.getByTestId("suggestion").filter({ hasText: value });
    await card("VP Sales").getByRole("button", { name: "Keep" }).click();
    await card("VP Sales").waitFor({ state: "detached" });
    await card("Mid-market SaaS").waitFor();
    await card("Oslo").getByRole("button", { name: "Drop" }).click();
    await card("Oslo").waitFor({ state: "detached" });
    await page.getByRole("heading", { name: "1 suggestion to review" }).waitFor();

    const [profile] = await standIn.rows("profiles");
    expect(profile.profile_facts).toEqual({ team: "Sales", role: "VP Sales" });
    expect(profile.profile_facts_pending).toEqual([suggestion("s3", "customer", "Mid-market SaaS")]);
    expect(profile.profile_facts_dismissed).toEqual([{ key: "city", value: "Oslo", dismissed_at: expect.any(String) }]);

    // The settings page carries the context card and, under Notifications, the digest card.
    await page.getByRole("link", { name: "Settings" }).click();
    await page.getByText("2 confirmed · 1 pending review").waitFor();
    await page.screenshot({ path: "/tmp/settings-profile.png", fullPage: true });
    await page.getByRole("tab", { name: "Notifications" }).click();
    await page.getByTestId("digest-prefs").getByText("You see everything").waitFor();
    await page.screenshot({ path: "/tmp/settings-notifications.png" });
    await page.getByRole("tab", { name: "Profile" }).click();
    await page.getByRole("link", { name: "Open Your context" }).click();
    await waitForPath(page, "/profile-context");
  });
});
