import { beforeEach, describe, expect, it } from "vitest";
import { accountSeed, useBrowser } from "./harness";

const { standIn, openPage, waitForPath, signIn, interfaceUrl } = useBrowser();

beforeEach(async () => {
  const seed = accountSeed();
  await standIn.reset({
    ...seed,
    anyTable: true,
    tables: {
      ...seed.tables,
      brain_entities: [
        { id: "p-jon", canonical_name: "Jonathan Smith", kind: "person", aliases: [], mention_count: 4 },
        { id: "p-john", canonical_name: "Johnathan Smith", kind: "person", aliases: [], mention_count: 1 },
        { id: "p-ann", canonical_name: "Ann Lee", kind: "person", aliases: [], mention_count: 2 },
      ],
      brain_facts: [
        { id: "f1", subject_entity_id: "p-jon", predicate: "role", claim: "Runs procurement", confidence: 0.9, status: "active" },
      ],
    },
    rpc: { merge_entities: { json: null } },
  });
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
