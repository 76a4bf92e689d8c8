// The conversation and the actions under review belong to the user who asked: a change of
// user cuts off an answer still streaming and forgets both, so the next user can neither
// read the previous conversation, send it along as history, nor run its proposed actions.
import { useAgentCommandStore } from "./agentCommandStore";
import { useAskDrawerStore } from "./askDrawerStore";

export const assistLifecycle = {
  clear: () => {
    useAskDrawerStore.getState().reset();
    useAgentCommandStore.getState().clear();
  },
};
