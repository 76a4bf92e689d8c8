// A stand-in for the desktop shell's injected internals object, for unit tests: commands
// are answered by a function of the test, events are delivered to this page's listeners.
import { vi } from "vitest";
import type { VelmorInternals } from "../../src/native/internals";

export type FakeShell = VelmorInternals & {
  invoke: ReturnType<typeof vi.fn<VelmorInternals["invoke"]>>;
  /** Delivers an event to the listeners of this page, as the shell would. */
  deliver: (event: string, payload: unknown) => void;
  listenerCount: (event: string) => number;
};

export function installFakeShell(
  answer: (command: string, args?: Record<string, unknown>) => unknown = () => null,
  label = "main",
): FakeShell {
  const listeners = new Map<string, ((payload: unknown) => void)[]>();
  const deliver = (event: string, payload: unknown) => listeners.get(event)?.forEach((handler) => handler(payload));
  const shell: FakeShell = {
    label,
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => answer(command, args)),
    listen: (event, handler) => {
      listeners.set(event, [...(listeners.get(event) ?? []), handler]);
      return () => listeners.set(event, (listeners.get(event) ?? []).filter((h) => h !== handler));
    },
    emit: async (event, payload) => deliver(event, payload),
    deliver,
    listenerCount: (event) => listeners.get(event)?.length ?? 0,
  };
  window.__VELMOR_INTERNALS__ = shell;
  return shell;
}

export function removeFakeShell(): void {
  delete window.__VELMOR_INTERNALS__;
}
