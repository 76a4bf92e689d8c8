// Saving a filled document where the user chooses. In the desktop app the save dialog picks
// the path and the shell writes only there; in a browser the link downloads it.
import { isDesktopShell, saveFileDialog, writeFileBytes } from "../../native";
import { nameForKind, SAVE_FILTERS, type FillFileKind } from "./downloadNames";
import { signFillFile } from "./fillBackend";
import { isWordFill, type DocumentFill } from "./fillTypes";

function downloadThroughLink(url: string, name: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.target = "_blank";
  link.rel = "noopener noreferrer";
  document.body.appendChild(link);
  link.click();
  link.remove();
}

/** The path the file was saved to; null when the dialog was cancelled (or in a browser). */
export async function saveFillFile(
  fill: Pick<DocumentFill, "filled_storage_path">,
  suggestedName: string,
): Promise<string | null> {
  const url = await signFillFile(fill);
  if (!isDesktopShell()) {
    downloadThroughLink(url, suggestedName);
    return null;
  }
  const kind: FillFileKind = isWordFill(fill) ? "docx" : "pdf";
  const path = await saveFileDialog({ defaultPath: nameForKind(suggestedName, kind), filters: [SAVE_FILTERS[kind]] });
  if (!path) return null;
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Couldn't fetch file (HTTP ${response.status})`);
  await writeFileBytes(path, new Uint8Array(await response.arrayBuffer()));
  return path;
}
