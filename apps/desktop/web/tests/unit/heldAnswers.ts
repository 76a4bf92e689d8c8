// Holds the backend's answers to chosen requests until the test releases them, so that a
// test can make an answer arrive late: after the user, the page or the subject changed. The
// request itself goes out at once (with the session of its moment); only its answer waits.
export interface HeldAnswers {
  /** From now on, answers to requests whose URL `matches` are held (null: none are). */
  hold: (matches: ((url: string) => boolean) | null) => void;
  /** How many answers are being held. */
  count: () => number;
  /** The requests whose answers are being held, each as its method and URL. */
  requests: () => string[];
  /** Lets every held answer through, in the order the requests went out. */
  release: () => void;
  /** Puts the page's own fetch back. */
  restore: () => void;
}

export function holdAnswers(): HeldAnswers {
  const realFetch = globalThis.fetch;
  let matches: ((url: string) => boolean) | null = null;
  let held: (() => void)[] = [];
  let heldRequests: string[] = [];
  globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const answer = realFetch(input, init);
    if (matches?.(url)) {
      // An aborted request fails while it waits: that is its answer, handled by the caller.
      answer.catch(() => undefined);
      heldRequests.push(`${init?.method ?? (input instanceof Request ? input.method : "GET")} ${url}`);
      await new Promise<void>((resolve) => held.push(resolve));
    }
    return answer;
  };
  return {
    hold: (given) => {
      matches = given;
    },
    count: () => held.length,
    requests: () => heldRequests,
    release: () => {
      const waiting = held;
      held = [];
      heldRequests = [];
      for (const resolve of waiting) resolve();
    },
    restore: () => {
      globalThis.fetch = realFetch;
    },
  };
}
