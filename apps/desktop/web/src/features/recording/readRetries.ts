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

/**
 * `read`, tried again after each failure with the waits above: `attempts` times at most,
 * and no more once `stillWanted` says so. Throws the last failure.
 */
export async function readWithRetries<T>(read: () => Promise<T>, attempts: number, stillWanted: () => boolean = () => true): Promise<T> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await read();
    } catch (error) {
      if (attempt >= attempts || !stillWanted()) throw error;
    }
    await new Promise((resolve) => setTimeout(resolve, readRetryDelay(attempt)));
  }
}
