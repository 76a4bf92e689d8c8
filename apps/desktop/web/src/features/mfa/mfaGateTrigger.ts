import { createGateTrigger } from "../../stores/gateTrigger";

/** MfaGateTrigger: bumped when the session's two-step verification changes. */
export const useMfaGateTrigger = createGateTrigger();
