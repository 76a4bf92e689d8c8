// The shape of work that follows the signed-in user or the page load. Feature areas export
// such work; the application layer runs it (app/lifecycle.ts), so the type lives below both.
import type { NavigateFunction } from "react-router";

export type Cleanup = () => void;

export interface StartupContext {
  navigate: NavigateFunction;
}

/** Work for one signed-in user: ends (cleanup) when the user changes or signs out. */
export interface UserScopedWork {
  /** Forgets what the store holds. Runs before every start and when the user signs out. */
  clear?: () => void;
  /** Loads, subscribes and starts timers for the user; answers what ends them. */
  start?: (userId: string, context: StartupContext) => void | Cleanup | Promise<void | Cleanup>;
}

/** Work that runs once per page load in the main window, whoever is signed in. */
export interface StartupWork {
  start: (context: StartupContext) => void | Cleanup | Promise<void | Cleanup>;
}
