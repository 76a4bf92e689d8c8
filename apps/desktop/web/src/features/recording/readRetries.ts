// How a start tries its reads of stored data again (the saved transcript, the privacy
// choice), and an End away from the live page its read of the stored duration: short
// waits at first, then every 5 s.
const READ_RETRY_MS = [250, 500, 1_000, 2_000, 4_000];
const READ_RETRY_LAST_MS = 5_000;

/** Reads a start tries before it gives up (some 4 s in all). */
export const STORED_ROWS_ATTEMPTS = 5;

/** The wait after the failed read number `attempt` (from 1). */
export function readRetryDelay(attempt: number): number {
  return READ_RETRY_MS[attempt - 1] ?? READ_RETRY_LAST_MS;
}
