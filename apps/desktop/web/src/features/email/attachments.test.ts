// Files from the computer in the desktop app: chosen in the system's dialog and read through
// the shell at exactly the path the dialog handed out.
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../../tests/unit/fakeShell";
import { pickAttachmentFile } from "./attachments";

afterEach(removeFakeShell);

function shellWithFile(picked: string | null, bytes: unknown) {
  return installFakeShell((command, args) => {
    if (command === "plugin:dialog|open") return picked;
    if (command === "plugin:fs|read_file") return args?.path === picked ? bytes : Promise.reject(`forbidden path: ${String(args?.path)}`);
    throw new Error(`unexpected ${command}`);
  });
}

describe("attaching a file in the desktop app", () => {
  it("reads the picked path and names the file after its last segment", async () => {
    const shell = shellWithFile("/home/ada/Decks/pricing.pdf", "JVBERg==");
    expect(await pickAttachmentFile()).toMatchObject({
      name: "pricing.pdf",
      sizeLabel: "4B",
      input: { name: "pricing.pdf", mime_type: "application/pdf", data: "JVBERg==" },
    });
    expect(shell.invoke.mock.calls.map(([command, args]) => [command, args])).toEqual([
      ["plugin:dialog|open", { options: { multiple: false, directory: false } }],
      ["plugin:fs|read_file", { path: "/home/ada/Decks/pricing.pdf" }],
    ]);
  });

  it("answers nothing when the dialog is cancelled", async () => {
    const shell = shellWithFile(null, "");
    expect(await pickAttachmentFile()).toBeNull();
    expect(shell.invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["an empty file", "", "That file is empty."],
    ["an answer that is not base64", "%%%", "read_file: expected base64 text"],
    ["an answer that is not text", [1, 2], "read_file: expected base64 text"],
  ])("refuses %s", async (_case, answer, message) => {
    shellWithFile("/tmp/odd.bin", answer);
    await expect(pickAttachmentFile()).rejects.toThrow(message);
  });
});
