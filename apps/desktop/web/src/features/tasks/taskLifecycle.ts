import { useTaskStore } from "./taskStore";

/** The task store follows the signed-in user: loaded and live while one is signed in. */
export const taskLifecycle = {
  clear: () => useTaskStore.getState().clear(),
  start: () => {
    void useTaskStore.getState().load();
    return useTaskStore.getState().subscribe();
  },
};
