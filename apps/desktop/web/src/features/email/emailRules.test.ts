import { describe, expect, it } from "vitest";
import { committedAddress, parseAddressList } from "./addresses";
import { fileNameOfPath, localAttachment, localAttachmentRefusal } from "./attachments";
import { sendProblem, sentDescription } from "./composerLogic";
import { chooseSendingAccounts, type MailAccount } from "./sendingAccounts";
import { appendSignature } from "./signature";

describe("address lists", () => {
  it("keeps each address once, whatever its case or separator, and drops what is no address", () => {
    expect(parseAddressList("dan@x.io; jo@y.com,DAN@X.IO  soon\tnot-an@address\nmia@z.org")).toEqual([
      "dan@x.io",
      "jo@y.com",
      "mia@z.org",
    ]);
    expect(parseAddressList("")).toEqual([]);
  });

  it.each([
    ["dan@x.io;", "dan@x.io"],
    ["  dan@x.io ,;, ", "dan@x.io"],
    ["dan", null],
    ["dan@x", null],
    ["a@b@c.io", null],
    [";", null],
  ])("commits %j as %j", (typed, committed) => {
    expect(committedAddress(typed)).toBe(committed);
  });
});

describe("signature", () => {
  it.each([
    ["Hi Dan,\n\nThanks.\n\n\n  ", "Ada\nVelmor", "Hi Dan,\n\nThanks.\n\nAda\nVelmor"],
    ["", "  Ada  ", "Ada"],
    ["  \n", "Ada", "Ada"],
    ["Hi Dan,\n", "   ", "Hi Dan,\n"],
    ["Hi Dan,\n", null, "Hi Dan,\n"],
  ])("%j with signature %j", (body, signature, expected) => {
    expect(appendSignature(body, signature)).toBe(expected);
  });
});

const google = (scopes: string[]): MailAccount => ({ provider: "google", email: "ada@gmail.com", scopes, connected_at: "" });
const outlook = (scopes: string[]): MailAccount => ({ provider: "outlook", email: "ada@contoso.com", scopes, connected_at: "" });
const SEND = "https://www.googleapis.com/auth/gmail.send";

describe("sending accounts", () => {
  it("starts from the provider of the last send, else the first usable account", () => {
    const both = [google([SEND]), outlook(["Mail.Send"])];
    expect(chooseSendingAccounts(both, {}, "outlook").selected?.provider).toBe("outlook");
    expect(chooseSendingAccounts(both, {}, null).selected?.provider).toBe("google");
    expect(chooseSendingAccounts(both, { google: false }, "google").selected?.provider).toBe("outlook");
  });

  it("tells connected accounts that cannot send from no accounts at all", () => {
    expect(chooseSendingAccounts([google(["gmail.readonly"])], {}, null)).toEqual({ usable: [], cannotSend: true, selected: null });
    expect(chooseSendingAccounts([outlook(["Mail.Send.Shared"])], {}, null).cannotSend).toBe(true);
    expect(chooseSendingAccounts([google([SEND])], { google: false }, null).cannotSend).toBe(true);
    expect(chooseSendingAccounts([], {}, null)).toEqual({ usable: [], cannotSend: false, selected: null });
  });
});

describe("local attachments", () => {
  it("takes files up to 25 MiB and refuses empty and larger ones", () => {
    expect(localAttachmentRefusal(0)).toBe("That file is empty.");
    expect(localAttachmentRefusal(26_214_400)).toBeNull();
    expect(localAttachmentRefusal(26_214_401)).toBe("File is too large (25.0MB). Max: 25.0MB.");
    expect(localAttachmentRefusal(40 * 1024 * 1024 + 1)).toBe("File is too large (40.0MB). Max: 25.0MB.");
  });

  it("sends a local file as its name, type and base64 bytes", () => {
    const attachment = localAttachment("deck.PDF", new Uint8Array([0, 1, 2, 255]));
    expect(attachment).toMatchObject({ name: "deck.PDF", sizeLabel: "4B" });
    expect(attachment.key).toMatch(/^local:[0-9a-f-]{36}$/);
    expect(attachment.input).toEqual({ name: "deck.PDF", mime_type: "application/pdf", data: "AAEC/w==" });
    expect(() => localAttachment("empty.txt", new Uint8Array())).toThrow("That file is empty.");
  });

  it.each([
    ["/home/ada/deck.pdf", "deck.pdf"],
    ["C:\\Users\\ada\\notes.txt", "notes.txt"],
    ["/home/ada/", "attachment"],
  ])("names %j %j", (path, name) => {
    expect(fileNameOfPath(path)).toBe(name);
  });
});

describe("sending", () => {
  it("names the first thing missing", () => {
    const ready = { to: ["dan@x.io"], subject: "Recap", body: "Hi", hasAccount: true };
    expect(sendProblem(ready)).toBeNull();
    expect(sendProblem({ ...ready, to: [], subject: "" })?.[0]).toBe("Add a recipient");
    expect(sendProblem({ ...ready, subject: "  ", body: "" })?.[0]).toBe("Add a subject");
    expect(sendProblem({ ...ready, body: " \n" })).toEqual(["Body is empty", "Write something before sending."]);
    expect(sendProblem({ ...ready, hasAccount: false })).toEqual(["No provider selected", "Connect Google or Outlook first."]);
  });

  it("sums up who it went to", () => {
    expect(sentDescription("ada@gmail.com", 1, 0, 0)).toBe("Sent from ada@gmail.com · 1 recipient");
    expect(sentDescription("ada@gmail.com", 2, 1, 3)).toBe("Sent from ada@gmail.com · 2 recipients · 1 cc · 3 bcc");
  });
});
