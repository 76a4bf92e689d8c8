import { CircleHelp } from "lucide-react";
import { useAuthStore } from "../../stores/authStore";
import { Button } from "../../ui";
import { useTourStore } from "./tourStore";

/** The sidebar's "?": replays the main tour whatever its seen-mark says. */
export function TakeTourButton() {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  return (
    <Button variant="ghost" size="sm" className="justify-start" onClick={() => useTourStore.getState().start("main", userId)}>
      <CircleHelp className="h-4 w-4" aria-hidden />
      Take the tour
    </Button>
  );
}
