// A read that a page shows has three outcomes, and the page shows each one: still loading,
// failed (with the reason and a way to try again), or the data. Only the data may be empty:
// a failed read shown as "nothing there" tells the user something false.
import { useCallback, useEffect, useState } from "react";

export type ReadOutcome<T> =
  | { state: "loading" }
  | { state: "failed"; error: string }
  | { state: "ready"; data: T };

export const readLoading: ReadOutcome<never> = { state: "loading" };

function reasonOf(error: unknown): string {
  if (typeof error === "string" && error) return error;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : "unknown error";
}

export function readFailed(error: unknown): ReadOutcome<never> {
  return { state: "failed", error: reasonOf(error) };
}

export function readReady<T>(data: T): ReadOutcome<T> {
  return { state: "ready", data };
}

/**
 * The outcome of a store's own load state: its error (a failure wins over rows kept from
 * before, which may belong to another scope), else loading, else its data. `loading` is
 * the store's "nothing to show yet": a reload over rows already shown may leave it false.
 */
export function readOfStore<T>(data: T, state: { loading: boolean; error: string | null | undefined }): ReadOutcome<T> {
  if (state.error) return readFailed(state.error);
  if (state.loading) return readLoading;
  return readReady(data);
}

export interface Read<T> {
  read: ReadOutcome<T>;
  /** Reads again (the outcome goes back to loading). */
  retry: () => void;
  /** Replaces the data after a write of the page's own (the read stays answered). */
  setData: (update: (data: T) => T) => void;
}

/**
 * Runs `load` for `subject` and answers its outcome. A new subject reads afresh (loading
 * first); a retry or a new `version` of the same subject reads again while its data, when
 * it had some, stays shown. An answer for an older subject, attempt or version is dropped.
 * `subject` null: loading, no read.
 */
export function useRead<T>(subject: string | null, load: () => Promise<T>, version: string | number = 0): Read<T> {
  const [attempt, setAttempt] = useState(0);
  const [answer, setAnswer] = useState<{ subject: string; key: string; read: ReadOutcome<T> } | null>(null);
  const key = subject === null ? null : `${subject}#${version}#${attempt}`;
  useEffect(() => {
    if (key === null || subject === null) return;
    let current = true;
    load().then(
      (data) => current && setAnswer({ subject, key, read: readReady(data) }),
      (error: unknown) => current && setAnswer({ subject, key, read: readFailed(error) }),
    );
    return () => {
      current = false;
    };
    // The read belongs to its subject, version and attempt; a new function for them is no reason to rerun.
  }, [key]);
  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  const setData = useCallback(
    (update: (data: T) => T) =>
      setAnswer((previous) =>
        previous && previous.read.state === "ready" ? { ...previous, read: readReady(update(previous.read.data)) } : previous,
      ),
    [],
  );
  let read: ReadOutcome<T> = readLoading;
  if (answer !== null && answer.key === key) read = answer.read;
  else if (answer !== null && answer.subject === subject && answer.read.state === "ready") read = answer.read;
  return { read, retry, setData };
}
