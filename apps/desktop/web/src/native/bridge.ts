// The interface's one door to the desktop shell. The shell injects
// `window.__VELMOR_INTERNALS__` into every page at document start; everything native
// (commands, plugin commands, events) goes through the functions here, which answer
// harmless fallbacks in a plain browser so that every page also runs there.
import type { VelmorInternals } from "./internals";

/** The label of the application's main window; the others are companion windows. */
export const MAIN_WINDOW_LABEL = "main";

function internals(): VelmorInternals | undefined {
  return typeof window === "undefined" ? undefined : window.__VELMOR_INTERNALS__;
}

/** True when the page runs inside the desktop shell. */
export function isDesktopShell(): boolean {
  return internals() != null;
}

/** The shell's label of this window, or null in a plain browser. */
export function windowLabel(): string | null {
  return internals()?.label ?? null;
}

/**
 * True in the window that owns the application-wide work (store loading, timers, deep
 * links, navigation requested by native events). A plain browser tab has only one window,
 * so it counts as the main one.
 */
export function isMainWindow(): boolean {
  const label = windowLabel();
  return label === null || label === MAIN_WINDOW_LABEL;
}

/** A command's error string, as an `Error` whose message is that string. */
export class NativeCommandError extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = "NativeCommandError";
  }
}

function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}

/**
 * Calls a native command with named camelCase arguments. Rejects with `NativeCommandError`
 * carrying the command's error text; outside the shell it rejects at once, so callers
 * check `isDesktopShell` first and answer their own fallback.
 */
export async function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const shell = internals();
  if (!shell) throw new NativeCommandError(command, `${command}: not running in the desktop app`);
  try {
    return (await shell.invoke(command, args)) as T;
  } catch (reason) {
    throw new NativeCommandError(command, errorText(reason));
  }
}

/** Calls a shell plugin command, "plugin:{plugin}|{command}". */
export function invokePlugin<T = unknown>(
  plugin: string,
  command: string,
  args?: Record<string, unknown>,
): Promise<T> {
  return invoke<T>(`plugin:${plugin}|${command}`, args);
}

export type Unlisten = () => void;

/** Listens to an event sent to every window; outside the shell nothing ever arrives. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  const shell = internals();
  if (!shell) return () => {};
  return shell.listen(event, (payload) => handler(payload as T));
}

/** Sends an event to every window, this one included; outside the shell it goes nowhere. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  const shell = internals();
  if (!shell) return;
  await shell.emit(event, payload);
}
