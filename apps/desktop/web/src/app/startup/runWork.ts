import type { Cleanup } from "../lifecycle";

/**
 * Loads each entry and runs it, each on its own: a failing feature is logged and the
 * others go on. Answers the cleanup of everything started; a start that finishes after
 * the cleanup was called is ended at once.
 */
export function runWork<W>(
  what: string,
  entries: (() => Promise<W>)[],
  run: (work: W) => void | Cleanup | Promise<void | Cleanup>,
): Cleanup {
  let ended = false;
  const cleanups: Cleanup[] = [];
  const keep = (cleanup: void | Cleanup) => {
    if (!cleanup) return;
    if (ended) cleanup();
    else cleanups.push(cleanup);
  };
  for (const load of entries) {
    void (async () => {
      const work = await load();
      if (ended) return;
      keep(await run(work));
    })().catch((error: unknown) => console.error(`${what} failed`, error));
  }
  return () => {
    ended = true;
    for (const cleanup of cleanups.splice(0)) {
      try {
        cleanup();
      } catch (error) {
        console.error(`${what}: cleanup failed`, error);
      }
    }
  };
}
