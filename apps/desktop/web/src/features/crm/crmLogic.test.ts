import { describe, expect, it } from "vitest";
import { applyToast, dropCachedProposal, isUndoable, proposalCacheKey, readCachedProposal, writeCachedProposal, type IntegrationWrite } from "./crmLogic";

describe("cached proposal", () => {
  const cacheAs = (value: string | null, userId = "u1") => {
    localStorage.clear();
    if (value !== null) localStorage.setItem(proposalCacheKey("m1", userId), value);
  };
  it.each([
    ['{"proposed":[{"description":"Log call"}],"intents":[{"k":1}]}', true],
    ['{"proposed":[],"intents":{"k":1}}', false],
    ['{"proposed":"x","intents":[]}', false],
    ["null", false],
    ["{not json", false],
    [null, false],
  ])("%s counts: %s", (raw, counts) => {
    cacheAs(raw);
    expect(readCachedProposal("m1", "u1") !== null).toBe(counts);
  });

  it("keeps only the proposed elements that are objects, and every intent", () => {
    cacheAs('{"proposed":[null,"x",3,["y"],{"description":"Log call"},{}],"intents":[null,{"k":1}]}');
    expect(readCachedProposal("m1", "u1")).toEqual({ proposed: [{ description: "Log call" }, {}], intents: [null, { k: 1 }] });
  });

  it("is the proposing user's alone: another user of the machine finds none for the same meeting", () => {
    writeCachedProposal("m1", "u1", { proposed: [{ description: "Log call" }], intents: [{ k: 1 }] });
    expect(readCachedProposal("m1", "u2")).toBeNull();
    expect(readCachedProposal("m1", "u1")).not.toBeNull();
    dropCachedProposal("m1", "u1");
    expect(readCachedProposal("m1", "u1")).toBeNull();
  });
});

describe("undo window", () => {
  const write = (patch: Partial<IntegrationWrite>): IntegrationWrite => ({
    id: "w", connector_id: "hubspot", intent_kind: "log_activity", status: "applied", external_url: null,
    reversible: true, undo_expires_at: "2026-12-16T12:05:00Z", created_at: "2026-12-16T12:00:00Z", ...patch,
  });
  it("holds until the expiry on the given clock, for applied reversible writes only", () => {
    expect(isUndoable(write({}), new Date("2026-12-16T12:04:59Z"))).toBe(true);
    expect(isUndoable(write({}), new Date("2026-12-16T12:05:00Z"))).toBe(false);
    expect(isUndoable(write({ status: "undone" }), new Date("2026-12-16T12:00:00Z"))).toBe(false);
    expect(isUndoable(write({ reversible: false }), new Date("2026-12-16T12:00:00Z"))).toBe(false);
    expect(isUndoable(write({ undo_expires_at: null }), new Date("2026-12-16T12:00:00Z"))).toBe(false);
  });
});

describe("apply toast", () => {
  it("claims success only when a write applied", () => {
    expect(applyToast([{ status: "applied" }, { status: "failed" }])).toEqual({
      variant: "success", title: "CRM updated", description: "1 update applied, 1 failed. Undo within 5 minutes below.",
    });
    expect(applyToast([{ status: "applied" }, { status: "applied" }]).description).toBe("2 updates applied. Undo within 5 minutes below.");
    expect(applyToast([{ status: "failed", intent_kind: "create_deal", error: "no pipeline" }, { status: "failed" }])).toEqual({
      variant: "error", title: "2 updates failed", description: "Nothing was written to your CRM. Created deal: no pipeline · Update",
    });
    expect(applyToast([]).variant).toBe("warning");
  });
});
