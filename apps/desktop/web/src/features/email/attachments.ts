// What the composer attaches: stored documents (through the documents area) and files from
// the user's computer. In the desktop app a file comes from the system's open dialog and
// is read through the shell, which reaches only the path that dialog handed out; in a
// plain browser it comes from a file input.
import { isDesktopShell, openFileDialog, readFileBytes, statFile } from "../../native";
import { ATTACHMENT_SIZE_LIMIT, attachmentMimeType, bytesToBase64, formatFileSize } from "../documents";
import type { AttachmentInput } from "./emailBackend";

export interface ComposerAttachment {
  key: string;
  name: string;
  /** Shown for files from the computer. */
  sizeLabel?: string;
  input: AttachmentInput;
}

/** Why a local file of `size` bytes cannot be attached, or null when it can. */
export function localAttachmentRefusal(size: number): string | null {
  if (size === 0) return "That file is empty.";
  if (size > ATTACHMENT_SIZE_LIMIT) {
    return `File is too large (${formatFileSize(size)}). Max: ${formatFileSize(ATTACHMENT_SIZE_LIMIT)}.`;
  }
  return null;
}

/** The last segment of a path, "attachment" when there is none. */
export function fileNameOfPath(path: string): string {
  return path.split(/[/\\]/).pop() || "attachment";
}

/** A local file's bytes as an attachment; throws with the reason it cannot be one. */
export function localAttachment(name: string, bytes: Uint8Array): ComposerAttachment {
  const refusal = localAttachmentRefusal(bytes.length);
  if (refusal) throw new Error(refusal);
  return {
    key: `local:${crypto.randomUUID()}`,
    name,
    sizeLabel: formatFileSize(bytes.length),
    input: { name, mime_type: attachmentMimeType(name), data: bytesToBase64(bytes) },
  };
}

/** How long a regained focus without a choice waits for the input's answer. */
const BROWSER_CANCEL_GRACE_MS = 400;

function pickInBrowser(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.hidden = true;
    let settled = false;
    const finish = (file: File | null) => {
      if (settled) return;
      settled = true;
      window.removeEventListener("focus", onFocus);
      input.remove();
      resolve(file);
    };
    // Browsers do not always say that the chooser was cancelled; the page regaining the
    // focus without a file says it for them.
    const onFocus = () => window.setTimeout(() => finish(input.files?.[0] ?? null), BROWSER_CANCEL_GRACE_MS);
    input.addEventListener("change", () => finish(input.files?.[0] ?? null));
    input.addEventListener("cancel", () => finish(null));
    window.addEventListener("focus", onFocus);
    document.body.appendChild(input);
    input.click();
  });
}

/** Lets the user choose one file and answers it as an attachment; null when nothing was chosen. */
export async function pickAttachmentFile(): Promise<ComposerAttachment | null> {
  if (isDesktopShell()) {
    const [path] = await openFileDialog({ multiple: false, directory: false });
    if (!path) return null;
    // The size comes first: a file far beyond the limit is refused without being read,
    // which would hold all of it in memory and stall the shell while it is read.
    const refusal = localAttachmentRefusal((await statFile(path)).size);
    if (refusal) throw new Error(refusal);
    return localAttachment(fileNameOfPath(path), await readFileBytes(path));
  }
  const file = await pickInBrowser();
  if (!file) return null;
  // The size is known before the bytes: a refused file is never read.
  const refusal = localAttachmentRefusal(file.size);
  if (refusal) throw new Error(refusal);
  return localAttachment(file.name || "attachment", new Uint8Array(await file.arrayBuffer()));
}
