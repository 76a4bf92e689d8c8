import { describe, expect, it } from "vitest";
import { checkAddress, emailInitials, groupByAge, inboxCounts, scopeLabel, shareAgeGroup, shareToasts, unviewedCount, type MeetingShare } from "./shareText";
import { acrossSessions, copyAllText, recordedSessions, markMatches, mergeLines, searchLines, transcriptLength, type Line } from "./transcript";

const line = (speaker: string, text: string, startMs: number, source: Line["source"] = "mic"): Line => ({ speaker, text, startMs, source });

describe("transcript", () => {
  const lines = [line("You", "Hello", 0), line("You", "there.", 2_000), line("You", "(again)", 4_000), line("You", "Hi", 6_000, "system"), line("Other", "Yo", 65_000, "system")];

  it("merges consecutive lines of one speaker and source; a source change starts a line", () => {
    expect(mergeLines(lines).map((l) => [l.speaker, l.source, l.text])).toEqual([
      ["You", "mic", "Hello there. (again)"],
      ["You", "system", "Hi"],
      ["Other", "system", "Yo"],
    ]);
    expect(lines[0].text).toBe("Hello");
  });

  it("searches and marks '(' and '.' literally", () => {
    const merged = mergeLines(lines);
    expect(searchLines(merged, " (AGAIN ").map((l) => l.text)).toEqual(["Hello there. (again)"]);
    expect(searchLines(merged, ".")).toHaveLength(1);
    expect(markMatches("a.b (c). d", ".")).toEqual([
      { text: "a", hit: false }, { text: ".", hit: true }, { text: "b (c)", hit: false }, { text: ".", hit: true }, { text: " d", hit: false },
    ]);
    expect(markMatches("Call (Ada)", "(ada")).toEqual([{ text: "Call ", hit: false }, { text: "(Ada", hit: true }, { text: ")", hit: false }]);
  });

  it("copies unmerged lines with their offsets and shows the length", () => {
    expect(copyAllText(lines.slice(3))).toBe("[0:06] You: Hi\n[1:05] Other: Yo");
    expect(transcriptLength(lines)).toBe("1:10");
    expect(transcriptLength([])).toBeNull();
  });

  const row = (chunk: number, startMs: number, source: "mic" | "system" = "mic") => ({
    meeting_id: "m",
    chunk_index: chunk,
    start_ms: startMs,
    end_ms: startMs + 400,
    text: `t${chunk}`,
    source,
    speaker_label: null,
  });

  it.each([
    [
      "a Resume whose first words come later than the last words before the pause (paused at 5 s)",
      [row(0, 1_000), row(1, 3_000), row(2, 4_000), row(3, 6_000)],
      [{ first_chunk_index: 0, offset_ms: 0 }, { first_chunk_index: 2, offset_ms: 5_000 }],
      [1_000, 3_000, 9_000, 11_000],
    ],
    [
      "two Resumes, the other side a little behind the mic",
      [row(0, 1_200), row(1, 900, "system"), row(2, 2_000), row(3, 1_200), row(4, 3_000, "system"), row(5, 500)],
      [{ first_chunk_index: 0, offset_ms: 0 }, { first_chunk_index: 3, offset_ms: 3_000 }, { first_chunk_index: 5, offset_ms: 7_000 }],
      [1_200, 900, 2_000, 4_200, 6_000, 7_500],
    ],
    [
      "a meeting recorded before its sessions were recorded: a start time going back begins one",
      [row(0, 1_200), row(1, 900, "system"), row(2, 2_000), row(3, 1_200), row(4, 3_000, "system"), row(5, 500)],
      [],
      [1_200, 900, 2_000, 3_600, 5_400, 6_300],
    ],
  ])("counts the times of %s on from the sessions before it", (_, rows, sessions, starts) => {
    expect(acrossSessions(rows, recordedSessions({ recording_sessions: sessions })).map((r) => r.start_ms)).toEqual(starts);
  });
});

describe("share dialog rules", () => {
  it.each([
    ["  Ada@Example.com ", [], { ok: true, address: "ada@example.com" }],
    ["ADA@example.com", ["ada@example.com"], { ok: false, error: "ada@example.com is already on the list." }],
    ["ada@example", [], { ok: false, error: '"ada@example" doesn\'t look like an email address.' }],
    ["a b@c.d", [], { ok: false, error: '"a b@c.d" doesn\'t look like an email address.' }],
    ["   ", [], { ok: false, error: null }],
  ])("%j", (typed, listed, expected) => {
    expect(checkAddress(typed, listed)).toEqual(expected);
  });

  it.each([
    [{ created: 1, emailed: 1, emailErrors: [], failures: [] }, [["success", "Share sent", "An invite email is on its way."]]],
    [{ created: 2, emailed: 2, emailErrors: [], failures: [] }, [["success", "2 shares sent", "Invite emails are on their way."]]],
    [{ created: 2, emailed: 0, emailErrors: [], failures: [] }, [["success", "2 shares sent", "Email delivery isn't configured yet — recipients will see this in 'Shared with me' once they sign in."]]],
    [
      { created: 3, emailed: 1, emailErrors: ["b@x.io: bounce", "c@x.io: bounce"], failures: [] },
      [
        ["success", "3 shares sent", "1/3 got an email — the rest will see this in 'Shared with me' once they sign in."],
        ["warning", "Email delivery failed", "2 shares created but the emails didn't go through."],
      ],
    ],
    [
      { created: 1, emailed: 1, emailErrors: [], failures: ["b@x.io: nope"] },
      [["success", "Share sent", "An invite email is on its way."], ["error", "Share failed", "b@x.io: nope"]],
    ],
    [{ created: 0, emailed: 0, emailErrors: [], failures: ["a: x", "b: y"] }, [["error", "2 failed", "a: x · b: y"]]],
  ])("toasts for %j", (tally, expected) => {
    expect(shareToasts(tally).map((t) => [t.variant, t.title, t.description])).toEqual(expected);
  });

  it("labels scopes and initials", () => {
    expect([scopeLabel({ scope_summary: true, scope_transcript: true }), scopeLabel({ scope_summary: false, scope_transcript: true })]).toEqual([
      "Summary + transcript",
      "Transcript only",
    ]);
    expect([emailInitials("ada.lovelace@x.io"), emailInitials("grace@x.io"), emailInitials("a__b-c@x"), emailInitials(null)]).toEqual(["AL", "GR", "AB", "?"]);
  });
});

describe("inbox", () => {
  const share = (id: string, patch: Partial<MeetingShare>): MeetingShare => ({
    id, meeting_id: "m", owner_id: "o", recipient_email: "me@x.io", recipient_user_id: null, scope_summary: true,
    scope_transcript: false, message: null, expires_at: null, status: "sent", revoked_at: null, first_viewed_at: null,
    view_count: 0, created_at: "2026-12-16T08:00:00Z", ...patch,
  });

  it("counts unrevoked shares and the unread among them", () => {
    const incoming = [share("a", {}), share("b", { first_viewed_at: "2026-12-16T09:00:00Z" }), share("c", { status: "revoked" })];
    expect(inboxCounts(incoming)).toEqual({ shown: 2, unread: 1, subtitle: "2 meetings shared with you · 1 unread." });
    expect(inboxCounts([share("b", { first_viewed_at: "x" })]).subtitle).toBe("1 meeting shared with you.");
    expect(inboxCounts([share("c", { status: "revoked" })]).subtitle).toBe("Nothing's been shared with you yet.");
    expect(unviewedCount(incoming)).toBe(2);
  });

  it("groups by local calendar days in order of first occurrence", () => {
    const now = new Date(2026, 11, 16, 0, 30);
    expect(
      [new Date(2026, 11, 16, 0, 1), new Date(2026, 11, 15, 23, 59), new Date(2026, 11, 10), new Date(2026, 10, 20), new Date(2026, 5, 1)].map((d) =>
        shareAgeGroup(d, now),
      ),
    ).toEqual(["Today", "Yesterday", "Earlier this week", "Earlier this month", "Older"]);
    const groups = groupByAge([share("a", { created_at: now.toISOString() }), share("b", { created_at: new Date(2026, 5, 1).toISOString() }), share("c", { created_at: now.toISOString() })], now);
    expect(groups.map((g) => [g.label, g.shares.map((s) => s.id)])).toEqual([["Today", ["a", "c"]], ["Older", ["b"]]]);
  });
});
