// What a "Download" button does, wherever a fill is listed or viewed.
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import type { DocumentFill } from "./fillTypes";
import { saveFillFile } from "./saveFillFile";

/** Saves the fill under `suggestedName`; a cancelled dialog says nothing. */
export async function downloadFill(fill: DocumentFill, suggestedName: string): Promise<void> {
  try {
    const path = await saveFillFile(fill, suggestedName);
    if (path) Toasts.success("Downloaded", path);
  } catch (error) {
    Toasts.error("Couldn't download", errorMessage(error));
  }
}
