// An upload from the library outlives the page it was started on, but not its user or
// workspace: the analysed document joins the list, is announced and opened only while both
// are still the ones it was started for.
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { documentListToken, useDocumentStore } from "./documentStore";
import { uploadDocument } from "./documentsApi";
import { uploadedText } from "./libraryText";

/** Uploads and analyses `file`; `open` gets the new document's id (the page decides whether it still shows). */
export async function uploadIntoLibrary(file: File, businessContext: boolean, open: (documentId: string) => void): Promise<void> {
  const handle = userHandle(documentListToken());
  const dropped = () => handle !== null && !handle.current();
  try {
    const document = await uploadDocument(file, businessContext, handle);
    if (dropped()) throw new Error("its user or workspace changed");
    useDocumentStore.getState().upsert(document);
    Toasts.success("Document analyzed", uploadedText(document));
    open(document.id);
  } catch (error) {
    if (dropped()) console.info("document upload dropped:", errorMessage(error));
    else Toasts.error("Upload failed", errorMessage(error));
  }
}
