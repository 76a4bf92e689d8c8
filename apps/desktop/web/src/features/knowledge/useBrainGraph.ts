import { useCallback, useEffect, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { Toasts } from "../../stores/toastStore";
import { listDuplicateSuppressions, readBrainGraph } from "./brainApi";
import { BrainVersion } from "./brainVersion";
import type { BrainGraph } from "./types";

const EMPTY: BrainGraph = { entities: [], relationships: [], entityCount: 0, factCount: 0 };

/**
 * The graph (and the dismissed duplicate pairs), read when shown and, unless `once`, again
 * on every change of BrainVersion or a `retry`. Answers arriving after the page left are
 * dropped. A failed read is toasted and kept as `failure` (its reason), so the page shows a
 * failure with a way to try again rather than an empty brain. The dismissed pairs are a read
 * of their own: only the duplicate proposals need them, and those wait for it.
 */
export function useBrainGraph({ once = false } = {}) {
  const version = BrainVersion((state) => state.version);
  const [graph, setGraph] = useState<BrainGraph>(EMPTY);
  const [suppressed, setSuppressed] = useState<ReadOutcome<Set<string>>>(readLoading);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const trigger = once ? 0 : version;

  useEffect(() => {
    let live = true;
    setLoading(true);
    Promise.all([readBrainGraph(), listDuplicateSuppressions().then(readReady, readFailed)])
      .then(([nextGraph, nextSuppressed]) => {
        if (!live) return;
        setGraph(nextGraph);
        setSuppressed(nextSuppressed);
        setFailure(null);
      })
      .catch((error: unknown) => {
        if (!live) return;
        const message = errorMessage(error, "Couldn't load the brain");
        Toasts.error(message);
        setGraph(EMPTY);
        setFailure(message);
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [trigger, attempt]);

  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  return { graph, suppressed, loading, failure, retry };
}
