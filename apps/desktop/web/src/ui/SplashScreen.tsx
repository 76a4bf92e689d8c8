import { BrandMark } from "./Brand";
import { Spinner } from "./Spinner";

/** Shown while the session initialises and while gates load. */
export function SplashScreen() {
  return (
    <div className="flex h-screen w-full flex-col items-center justify-center gap-4 bg-background" role="status" aria-label="Loading">
      <BrandMark size={48} />
      <Spinner className="h-5 w-5 text-muted" />
    </div>
  );
}
