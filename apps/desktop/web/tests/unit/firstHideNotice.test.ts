import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FIRST_HIDE_SHOWN_KEY, showFirstHideNotice } from "../../src/app/startup/useFirstHideNotice";

function fakeShell(permission: { granted: boolean; requestAnswer: string }) {
  const calls: string[] = [];
  window.__VELMOR_INTERNALS__ = {
    label: "main",
    invoke: async (command) => {
      calls.push(command);
      if (command === "plugin:notification|is_permission_granted") return permission.granted;
      if (command === "plugin:notification|request_permission") return permission.requestAnswer;
      return null;
    },
    listen: () => () => {},
    emit: async () => {},
  };
  return calls;
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete window.__VELMOR_INTERNALS__;
});

describe("the first-hide notice", () => {
  it("asks for permission when needed, notifies once and remembers it", async () => {
    const calls = fakeShell({ granted: false, requestAnswer: "granted" });
    await showFirstHideNotice();
    await showFirstHideNotice();
    expect(calls).toEqual([
      "plugin:notification|is_permission_granted",
      "plugin:notification|request_permission",
      "plugin:notification|notify",
    ]);
    expect(localStorage.getItem(FIRST_HIDE_SHOWN_KEY)).toBe("1");
  });

  it("shows nothing and remembers nothing when permission is refused", async () => {
    const calls = fakeShell({ granted: false, requestAnswer: "denied" });
    await showFirstHideNotice();
    expect(calls).not.toContain("plugin:notification|notify");
    expect(localStorage.getItem(FIRST_HIDE_SHOWN_KEY)).toBeNull();
  });
});
