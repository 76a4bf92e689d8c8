// Navigation shared by the sharing pages.
import { useNavigate } from "react-router";

/** Back to where the user came from, or to `fallback` when the window opened here. */
export function useBackTo(fallback: string): () => void {
  const navigate = useNavigate();
  return () => {
    const index = (window.history.state as { idx?: number } | null)?.idx ?? 0;
    if (index > 0) navigate(-1);
    else navigate(fallback);
  };
}
