import { useEffect, useState } from "react";

/**
 * The answer of `check` for `key`, or "loading" while it runs. It runs again whenever the
 * key changes, and an answer that arrives after the key changed again is dropped, so a
 * slow check for an old key never decides for the new one. `key` null: "loading".
 */
export function useCheckOf<T>(key: string | null, check: () => Promise<T>): T | "loading" {
  const [answer, setAnswer] = useState<{ key: string; value: T } | null>(null);
  useEffect(() => {
    if (key === null) return;
    let current = true;
    void check().then((value) => {
      if (current) setAnswer({ key, value });
    });
    return () => {
      current = false;
    };
    // The check belongs to its key; a new function for the same key is no reason to rerun.
  }, [key]);
  return answer !== null && answer.key === key ? answer.value : "loading";
}
