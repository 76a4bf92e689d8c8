// The one "Back" of the interface's pages: where the user came from, else a fallback that
// takes this page's place in the history (so Back from the fallback does not return here).
import { useCallback } from "react";
import { useNavigate } from "react-router";

/** Goes one step back when there is a page to go back to, else replaces this one with `fallback`. */
export function useBackNavigation(fallback: string): () => void {
  const navigate = useNavigate();
  return useCallback(() => {
    const index = (window.history.state as { idx?: unknown } | null)?.idx;
    if (typeof index === "number" && index > 0) navigate(-1);
    else navigate(fallback, { replace: true });
  }, [navigate, fallback]);
}
