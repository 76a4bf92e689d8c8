// The rules of the pieces the composition brought in: the account quick picks, the two-step
// methods, which mail grants allow e-mail learning, where the feedback button stands, and the
// visibility switch following the workspaces.
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { FeedbackSlot } from "../features/feedback";
import { canReadMail } from "../features/integrations";
import { accountQuickPicks, type Account } from "../features/knowledge";
import { MeetingVisibilityToggle, useMeetingStore, type Meeting } from "../features/meetings";
import { twoStepMethodLabel, twoStepMethods } from "../features/settings";
import { useWorkspaceStore, type Workspace } from "../features/workspaces";
import { connectSeams } from "./seams";

afterEach(() => {
  cleanup();
  useMeetingStore.getState().clear();
});

const account = (name: string) => ({ id: name.toLowerCase(), name }) as Account;
const ACCOUNTS = ["Acme", "Globex", "Initech", "Umbrella", "Acme Labs", "Hooli", "Stark"].map(account);

describe("account quick picks", () => {
  it.each([
    ["", ["Acme", "Globex", "Initech", "Umbrella", "Acme Labs"]],
    ["   ", ["Acme", "Globex", "Initech", "Umbrella", "Acme Labs"]],
    ["acme", ["Acme", "Acme Labs"]],
    [" LABS ", ["Acme Labs"]],
    ["zzz", []],
  ])("for %j: %j", (typed, names) => {
    expect(accountQuickPicks(ACCOUNTS, typed).map((picked) => picked.name)).toEqual(names);
  });
});

describe("two-step methods", () => {
  it.each([
    [[], null, []],
    [["f1"], null, ["Authenticator app"]],
    [[], "+15551234567", ["Text message · •••4567"]],
    [["f1", "f2"], "+15551234567", ["Authenticator app", "Authenticator app", "Text message · •••4567"]],
  ])("apps %j and phone %j list %j", (factors, phone, labels) => {
    expect(twoStepMethods(factors, phone).map(twoStepMethodLabel)).toEqual(labels);
  });
});

describe("reading mail for e-mail learning", () => {
  it.each([
    ["google", ["https://www.googleapis.com/auth/gmail.readonly"], true],
    ["google", ["https://www.googleapis.com/auth/gmail.send"], false],
    ["outlook", ["Mail.Read"], true],
    ["outlook", ["https://graph.microsoft.com/Mail.Read"], true],
    ["outlook", ["Mail.Send", "Calendars.ReadWrite"], false],
    ["outlook", [], false],
  ] as const)("%s with %j: %s", (provider, scopes, allowed) => {
    expect(canReadMail(provider, scopes)).toBe(allowed);
  });
});

describe("the feedback button", () => {
  const meeting = (status: Meeting["status"]) => ({ id: "m1", owner_id: "u1", title: "Sync", kind: "meeting", status }) as Meeting;

  it.each([
    [null, "bottom-5"],
    ["completed", "bottom-5"],
    ["recording", "bottom-20"],
  ] as const)("with a meeting %s stands at %s", (status, place) => {
    if (status) useMeetingStore.getState().upsertMeeting(meeting(status));
    render(<FeedbackSlot path="/" title="Home" />);
    expect(screen.getByRole("button", { name: "Send beta feedback" }).className).toContain(place);
  });
});

describe("the meeting visibility switch", () => {
  it("appears when the user's workspaces load after it rendered", () => {
    const stop = connectSeams();
    try {
      const meeting = { id: "m1", owner_id: "u1", title: "Sync", kind: "meeting", status: "completed", visibility: "private" } as Meeting;
      render(<MeetingVisibilityToggle meeting={meeting} canEdit onChanged={() => {}} />);
      expect(screen.queryByRole("button", { name: /Workspace/ })).toBeNull();
      const team = (id: string) => ({ id, name: id, owner_id: "u1", my_role: "owner" }) as Workspace;
      act(() => useWorkspaceStore.setState({ workspaces: [team("w1"), team("w2")], activeWorkspaceId: "w1" }));
      expect(screen.getByRole("button", { name: /Workspace/ })).toBeTruthy();
      expect(screen.getByRole("button", { name: /Private/ }).getAttribute("aria-pressed")).toBe("true");
    } finally {
      stop();
      useWorkspaceStore.setState({ workspaces: [], activeWorkspaceId: null });
    }
  });
});
