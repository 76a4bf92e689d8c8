import { z } from "zod";

// The interface runs under a policy without 'unsafe-eval': keep zod off its
// code-generating fast path instead of letting it probe `new Function` and trip the policy.
z.config({ jitless: true });

export { z };
