// The invitation field's chips and what a run of invitations reports.
import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { InviteChipField } from "./InviteChipField";
import {
  addInviteChips,
  addressesToInvite,
  invalidChipsLine,
  inviteRunToasts,
  isValidInviteEmail,
  runInvites,
  sendInvitesLabel,
} from "./invites";

describe("invitation chips", () => {
  it("splits pasted lists at commas, semicolons and spaces, lower-cased, each address once", () => {
    expect(addInviteChips([], "ada@example.com, ben@example.org; ADA@Example.com")).toEqual(["ada@example.com", "ben@example.org"]);
    expect(addInviteChips(["x@y.z"], "  a@b.co\n\tX@Y.Z  ")).toEqual(["x@y.z", "a@b.co"]);
  });

  it.each([
    ["ada@example.com", true],
    ["ada@mail.example.co.uk", true],
    ["a.b@c.d", true],
    ["ada@localhost", false],
    ["ada@@example.com", false],
    ["@example.com", false],
    ["ada@example.", false],
    ["ada example@x.com", false],
  ])("%s is valid: %s", (text, valid) => {
    expect(isValidInviteEmail(text)).toBe(valid);
  });

  it("words the count line and the send button", () => {
    expect(invalidChipsLine(1)).toBe("1 address doesn't look valid — they'll be skipped.");
    expect(invalidChipsLine(2)).toBe("2 addresses don't look valid — they'll be skipped.");
    expect([0, 1, 2, 5].map(sendInvitesLabel)).toEqual(["Send invite", "Send invite", "Send 2 invites", "Send 5 invites"]);
  });

  it("sends the valid chips and the typed address, once each", () => {
    expect(addressesToInvite(["a@b.co", "bad@nodot"], " A@B.co ")).toEqual(["a@b.co"]);
    expect(addressesToInvite(["a@b.co"], "c@d.io")).toEqual(["a@b.co", "c@d.io"]);
    expect(addressesToInvite(["bad@nodot"], "nope")).toEqual([]);
  });

  function Field() {
    const [chips, setChips] = useState<string[]>([]);
    const [text, setText] = useState("");
    return <InviteChipField chips={chips} onChipsChange={setChips} text={text} onTextChange={setText} />;
  }
  const chips = () => screen.queryAllByTestId("invite-chip").map((chip) => [chip.textContent, chip.dataset.valid]);

  it("makes chips on paste, Enter, separators and leaving the field; Backspace in an empty field takes the last back", () => {
    render(<Field />);
    const input = screen.getByLabelText("Email addresses");
    fireEvent.paste(input, { clipboardData: { getData: () => "ada@example.com, ben@example.org; ADA@EXAMPLE.COM" } });
    expect(chips()).toEqual([
      ["ada@example.com", "true"],
      ["ben@example.org", "true"],
    ]);
    fireEvent.change(input, { target: { value: "cy@nodot" } });
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.change(input, { target: { value: "dee@example.com" } });
    fireEvent.keyDown(input, { key: ";" });
    fireEvent.change(input, { target: { value: "eve@example.com" } });
    fireEvent.blur(input);
    expect(chips()).toEqual([
      ["ada@example.com", "true"],
      ["ben@example.org", "true"],
      ["cy@nodot", "false"],
      ["dee@example.com", "true"],
      ["eve@example.com", "true"],
    ]);
    expect(input).toHaveProperty("placeholder", "Add another…");
    fireEvent.keyDown(input, { key: "Backspace" });
    fireEvent.click(screen.getByRole("button", { name: "Remove ben@example.org" }));
    expect(chips().map(([text]) => text)).toEqual(["ada@example.com", "cy@nodot", "dee@example.com"]);
  });
});

describe("a run of invitations", () => {
  const reply = (outcome: string) => {
    if (outcome === "fails") return Promise.reject(new Error("already a member"));
    return Promise.resolve({ email_sent: outcome === "mailed" });
  };

  it.each([
    [
      "two created, one not mailed, one failed",
      ["mailed", "not mailed", "fails"],
      [
        { variant: "warning", title: "2 invites created", description: "Couldn't email 1 of them — copy their link from Pending invites below." },
        { variant: "error", title: "Couldn't invite 1", description: "c@x.io: already a member" },
      ],
    ],
    ["one mailed", ["mailed"], [{ variant: "success", title: "1 invite sent", description: "They'll get an email to join." }]],
    ["three mailed", ["mailed", "mailed", "mailed"], [{ variant: "success", title: "3 invites sent", description: "They'll get an email to join." }]],
    [
      "four failed: three named",
      ["fails", "fails", "fails", "fails"],
      [
        {
          variant: "error",
          title: "Couldn't invite 4",
          description: "a@x.io: already a member · b@x.io: already a member · c@x.io: already a member",
        },
      ],
    ],
  ])("%s", async (_name, outcomes, toasts) => {
    const addresses = outcomes.map((_, index) => `${"abcd"[index]}@x.io`);
    const created: string[] = [];
    const run = await runInvites(addresses, (email) => {
      created.push(email);
      return reply(outcomes[addresses.indexOf(email)]);
    });
    expect(created).toEqual(addresses);
    expect(inviteRunToasts(run)).toEqual(toasts);
  });
});
