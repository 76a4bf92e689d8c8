import { useCallback, useEffect, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { listDuplicateSuppressions, readBrainGraph } from "./brainApi";
import { BrainVersion } from "./brainVersion";
import type { BrainGraph } from "./types";

const EMPTY: BrainGraph = { entities: [], relationships: [], entityCount: 0, factCount: 0 };

/**
 * The graph (and the dismissed duplicate pairs), read when shown and, unless `once`, again
 * on every change of BrainVersion or a `retry`. Answers arriving after the page left are
 * dropped. A failed read is toasted and kept as `failure` (its reason), so the page shows a
 * failure with a way to try again rather than an empty brain.
 */
export function useBrainGraph({ once = false } = {}) {
  const version = BrainVersion((state) => state.version);
  const [graph, setGraph] = useState<BrainGraph>(EMPTY);
  const [suppressed, setSuppressed] = useState<Set<string>>(new Set());
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const trigger = once ? 0 : version;

  useEffect(() => {
    let live = true;
    setLoading(true);
    Promise.all([readBrainGraph(), listDuplicateSuppressions()])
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
