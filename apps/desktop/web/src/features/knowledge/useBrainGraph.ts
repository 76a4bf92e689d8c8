import { useEffect, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { listDuplicateSuppressions, readBrainGraph } from "./brainApi";
import { BrainVersion } from "./brainVersion";
import type { BrainGraph } from "./types";

const EMPTY: BrainGraph = { entities: [], relationships: [], entityCount: 0, factCount: 0 };

/**
 * The graph (and the dismissed duplicate pairs), read when shown and, unless `once`, again
 * on every change of BrainVersion. Answers arriving after the page left are dropped.
 */
export function useBrainGraph({ once = false } = {}) {
  const version = BrainVersion((state) => state.version);
  const [graph, setGraph] = useState<BrainGraph>(EMPTY);
  const [suppressed, setSuppressed] = useState<Set<string>>(new Set());
  const [loading, setLoading] = useState(true);
  const trigger = once ? 0 : version;

  useEffect(() => {
    let live = true;
    setLoading(true);
    Promise.all([readBrainGraph(), listDuplicateSuppressions()])
      .then(([nextGraph, nextSuppressed]) => {
        if (!live) return;
        setGraph(nextGraph);
        setSuppressed(nextSuppressed);
      })
      .catch((error: unknown) => {
        if (!live) return;
        Toasts.error(errorMessage(error, "Couldn't load the brain"));
        setGraph(EMPTY);
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [trigger]);

  return { graph, suppressed, loading };
}
