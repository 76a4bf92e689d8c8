// An upload from the library outlives the page it was started on and a switch of workspace,
// but not its user: its backend steps run for the user who started it, whatever workspace
// is active meanwhile. Only what shows follows the active workspace: the analysed document
// joins the list, is announced and opened only while its workspace's list is the one shown.
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { belongsToShownList, documentListToken, useDocumentStore } from "./documentStore";
import { uploadDocument } from "./documentsApi";
import { uploadedText } from "./libraryText";

/** Uploads and analyses `file`; `open` gets the new document's id (the page decides whether it still shows). */
export async function uploadIntoLibrary(file: File, businessContext: boolean, open: (documentId: string) => void): Promise<void> {
  const handle = userHandle();
  const list = documentListToken();
  const dropped = () => handle !== null && !handle.current();
  try {
    const document = await uploadDocument(file, businessContext, handle);
    if (dropped()) throw new Error("its user changed");
    // Stored and analysed in its own workspace; another one shown now lists it when it is
    // shown again (its list is read afresh then).
    if (!belongsToShownList(document, list)) return;
    useDocumentStore.getState().upsert(document);
    Toasts.success("Document analyzed", uploadedText(document));
    open(document.id);
  } catch (error) {
    if (dropped()) console.info("document upload dropped:", errorMessage(error));
    else Toasts.error("Upload failed", errorMessage(error));
  }
}
