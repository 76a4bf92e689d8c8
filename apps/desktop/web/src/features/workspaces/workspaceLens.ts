// The lens the sidebar's Me / Team toggle follows, read from the workspace store.
import { lensOf, useWorkspaceStore } from "./workspaceStore";
import type { Lens } from "./types";

export const workspaceLens = {
  useLens: (): Lens => useWorkspaceStore(lensOf),
  setLens: (lens: Lens) => useWorkspaceStore.getState().setLens(lens),
  load: () => void useWorkspaceStore.getState().load(),
};
