// The signed-in user's documents: forgotten when the user changes (the header search and
// the palette follow the store through app/seams.ts).
import { useDocumentStore } from "../features/documents";
import type { UserScopedWork } from "./lifecycle";

export const documentLifecycle: UserScopedWork = {
  clear: () => useDocumentStore.getState().clear(),
};
