// The share lists follow the signed-in user: loaded at sign-in, emptied at sign-out.
import { useShareStore } from "./shareStore";

export const sharingLifecycle = {
  clear: () => useShareStore.getState().clear(),
  start: () => {
    void useShareStore.getState().loadShares();
  },
};
