// While the backend works on a document ("analyzing", "filling"), the page reads it again
// every 1.5 s and takes it once its state changes; after 90 s without a change it says so.
import { useEffect, useRef, useState } from "react";
import { fetchDocument } from "./documentsApi";
import type { DocumentRecord } from "./types";

export const POLL_INTERVAL_MS = 1_500;
export const POLL_DELAY_NOTICE_MS = 90_000;

export function isPolledState(state: string): boolean {
  return state === "analyzing" || state === "filling";
}

/**
 * Polls the document while it is in a polled state; `take` gets the row whose state
 * differs. Answers whether the delay notice shows.
 */
export function useStatusPolling(document: DocumentRecord | null, take: (row: DocumentRecord) => void): boolean {
  const [delayed, setDelayed] = useState(false);
  const takeRef = useRef(take);
  takeRef.current = take;
  const id = document?.id ?? null;
  const state = document?.state ?? null;

  useEffect(() => {
    setDelayed(false);
    if (!id || !state || !isPolledState(state)) return;
    let stopped = false;
    let reading = false;
    let warned = false;
    const poll = setInterval(() => {
      // One read at a time: a slow backend must not pile up requests.
      if (reading) return;
      reading = true;
      fetchDocument(id)
        .then((row) => {
          if (!stopped && row && row.state !== state) takeRef.current(row);
        })
        .catch((error: unknown) => {
          // Polling goes on; one line per run is enough to see why.
          if (!warned) console.warn("document status poll failed", error);
          warned = true;
        })
        .finally(() => {
          reading = false;
        });
    }, POLL_INTERVAL_MS);
    const notice = setTimeout(() => setDelayed(true), POLL_DELAY_NOTICE_MS);
    return () => {
      stopped = true;
      clearInterval(poll);
      clearTimeout(notice);
    };
  }, [id, state]);

  return delayed;
}
