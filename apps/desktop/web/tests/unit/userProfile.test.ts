import { describe, expect, it } from "vitest";
import { mapUserProfile } from "../../src/features/auth/userProfile";

const NOW = new Date("2026-03-10T12:00:00.000Z");

describe("mapUserProfile", () => {
  it("maps the columns and gives the defaults for missing ones", () => {
    expect(mapUserProfile({ id: "u1" }, NOW)).toEqual({
      id: "u1",
      email: null,
      fullName: null,
      avatarUrl: null,
      timeZone: null,
      businessContext: null,
      profileFacts: {},
      profileFactsPending: [],
      profileFactsDismissed: [],
      accountType: null,
      onboardingCompletedAt: null,
      privacyMode: false,
      emailSignature: null,
    });
  });

  it("keeps only well-formed facts and fills their times", () => {
    const profile = mapUserProfile(
      {
        id: "u1",
        profile_facts: { role: "CEO", seats: 40, flags: { beta: true }, dropped: null },
        profile_facts_pending: [
          { id: "f1", key: "city", value: "Oslo", source_meeting_id: "m1", source_doc_id: 3, created_at: "2026-01-01T00:00:00Z" },
          { id: "f2", key: "team", value: "Sales" },
          { id: 3, key: "bad", value: "id" },
          "not an object",
        ],
        profile_facts_dismissed: [{ key: "k", value: "v" }, { key: "only key" }],
        account_type: "enterprise",
        privacy_mode: "yes",
        email_signature: 42,
      },
      NOW,
    );
    expect(profile.profileFacts).toEqual({ role: "CEO", seats: "40", flags: '{"beta":true}' });
    expect(profile.profileFactsPending).toEqual([
      { id: "f1", key: "city", value: "Oslo", source_meeting_id: "m1", source_doc_id: null, created_at: "2026-01-01T00:00:00Z" },
      { id: "f2", key: "team", value: "Sales", source_meeting_id: null, source_doc_id: null, created_at: NOW.toISOString() },
    ]);
    expect(profile.profileFactsDismissed).toEqual([{ key: "k", value: "v", dismissed_at: NOW.toISOString() }]);
    expect([profile.accountType, profile.privacyMode, profile.emailSignature]).toEqual([null, false, null]);
  });

  it("treats an array of facts as no facts", () => {
    expect(mapUserProfile({ id: "u1", profile_facts: ["a"], profile_facts_pending: {} }, NOW)).toMatchObject({
      profileFacts: {},
      profileFactsPending: [],
    });
  });
});
