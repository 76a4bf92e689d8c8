// The signed-in user's documents: forgotten when the user changes, and offered to the
// header search and the command palette (which load them on first use).
import { connectAssist } from "../features/assist";
import { useDocumentStore } from "../features/documents";
import type { UserScopedWork } from "./lifecycle";

function shareWithAssist(): () => void {
  const share = () => {
    const { documents, isLoading, loadDocuments } = useDocumentStore.getState();
    connectAssist({
      documents: {
        items: documents.map((document) => ({ id: document.id, name: document.name, summary: document.summary_text, state: document.state })),
        loaded: !isLoading,
        load: () => void loadDocuments(),
      },
    });
  };
  share();
  return useDocumentStore.subscribe(share);
}

export const documentLifecycle: UserScopedWork = {
  clear: () => useDocumentStore.getState().clear(),
  start: () => shareWithAssist(),
};
