// Who passes the legal gate: the newest acceptance of every document must be of its
// current version; acceptances that cannot be read count as missing.
import { beforeAll, describe, expect, it } from "vitest";
import type { BackendStandIn } from "../../../../../local-backend/src";
import { useStandIn } from "../../../tests/unit/standin";
import { legalDocuments } from "./legalDocuments";
import { legalGateState, type LegalAcceptanceRow } from "./legalGate";

const at = (day: number) => `2026-03-${String(day).padStart(2, "0")}T09:00:00Z`;
const all = (version: string, day: number): LegalAcceptanceRow[] =>
  legalDocuments.map((document) => ({ document_type: document.type, document_version: version, accepted_at: at(day) }));
const terms = (version: string, day: number): LegalAcceptanceRow => ({
  document_type: "terms_of_service",
  document_version: version,
  accepted_at: at(day),
});

describe("legal gate", () => {
  it.each<[string, LegalAcceptanceRow[], "passed" | "missing"]>([
    ["no acceptances", [], "missing"],
    ["every document at its current version", all("v1.0", 1), "passed"],
    ["one document never accepted", all("v1.0", 1).slice(1), "missing"],
    ["an older version of everything", all("v0.9", 1), "missing"],
    ["the current version accepted again after an older one", [...all("v0.9", 1), ...all("v1.0", 2)], "passed"],
    ["a newer row of another version after the current one", [...all("v1.0", 1), terms("v0.9", 2)], "missing"],
    ["rows in any order", [terms("v0.9", 2), ...all("v1.0", 3)].reverse(), "passed"],
    ["an unknown document beside the current ones", [...all("v1.0", 1), { document_type: "cookie_policy", document_version: "v7", accepted_at: at(4) }], "passed"],
  ])("%s", (_case, rows, state) => {
    expect(legalGateState(rows)).toBe(state);
  });
});

describe("reading the acceptances", () => {
  const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0a3", email: "ada@example.com", password: "correct horse battery" };
  let standIn: BackendStandIn;
  let legal: typeof import(".");
  let client: typeof import("../../backend/client").BackendClient;

  beforeAll(async () => {
    standIn = await useStandIn();
    legal = await import(".");
    ({ BackendClient: client } = await import("../../backend/client"));
  }, 60_000);

  it("passes on the user's own rows only, and counts a failed read as missing", async () => {
    const BOB = "0b7f4a4e-9a77-4a0f-8d5e-00000000b0b3";
    standIn.reset({
      anyTable: true,
      ownerColumns: { legal_acceptances: "user_id" },
      tables: { legal_acceptances: all("v1.0", 1).map((row) => ({ ...row, user_id: BOB })) },
      users: [{ id: ADA.id, email: ADA.email, password: ADA.password }],
    });
    await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    expect(await legal.checkLegalGate(ADA.id)).toBe("missing");

    await legal.recordLegalAcceptance(legalDocuments.map((document) => document.type), "reaccept");
    expect(await legal.checkLegalGate(ADA.id)).toBe("passed");

    standIn.db.failTable("legal_acceptances", { code: "57014", message: "canceling statement due to statement timeout" });
    expect(await legal.checkLegalGate(ADA.id)).toBe("missing");
  });
});
