// Files from the computer in the desktop app: chosen in the system's dialog and read through
// the shell at exactly the path the dialog handed out.
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../../tests/unit/fakeShell";
import { pickAttachmentFile } from "./attachments";

afterEach(removeFakeShell);

/** `size` is what the shell measures before the read (the read may then find otherwise). */
function shellWithFile(picked: string | null, bytes: unknown, size = 4) {
  return installFakeShell((command, args) => {
    if (command === "plugin:dialog|open") return picked;
    if (command === "plugin:fs|stat") {
      return args?.path === picked ? { isDirectory: false, isFile: true, isSymlink: false, size, mtime: 1_765_000_000_000 } : Promise.reject("forbidden path");
    }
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
      ["plugin:fs|stat", { path: "/home/ada/Decks/pricing.pdf" }],
      ["plugin:fs|read_file", { path: "/home/ada/Decks/pricing.pdf" }],
    ]);
  });

  it.each([
    ["a file of several gigabytes", 5 * 1024 ** 3, "File is too large (5120.0MB). Max: 25.0MB."],
    ["a file one byte over the limit", 26_214_401, "File is too large (25.0MB). Max: 25.0MB."],
    ["an empty file", 0, "That file is empty."],
  ])("refuses %s by its size, without reading it", async (_case, size, message) => {
    const shell = shellWithFile("/home/ada/Videos/all-hands.mkv", "AAAA", size);
    await expect(pickAttachmentFile()).rejects.toThrow(message);
    expect(shell.invoke.mock.calls.map(([command]) => command)).not.toContain("plugin:fs|read_file");
  });

  it("refuses a size answer it cannot read", async () => {
    installFakeShell((command) => (command === "plugin:dialog|open" ? "/tmp/a.pdf" : command === "plugin:fs|stat" ? { size: "big" } : "JVBERg=="));
    await expect(pickAttachmentFile()).rejects.toThrow("stat: unexpected answer from the desktop app");
  });

  it("answers nothing when the dialog is cancelled", async () => {
    const shell = shellWithFile(null, "");
    expect(await pickAttachmentFile()).toBeNull();
    expect(shell.invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a file that was emptied after it was measured", "", "That file is empty."],
    ["an answer that is not base64", "%%%", "read_file: expected base64 text"],
    ["an answer that is not text", [1, 2], "read_file: expected base64 text"],
  ])("refuses %s", async (_case, answer, message) => {
    shellWithFile("/tmp/odd.bin", answer);
    await expect(pickAttachmentFile()).rejects.toThrow(message);
  });
});
