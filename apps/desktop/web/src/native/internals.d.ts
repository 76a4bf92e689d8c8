// The contract between the desktop shell and the interface. The shell injects this
// object into every page at document start; its presence is what tells the interface
// it runs inside the desktop application. Outside the shell it is undefined.
export interface VelmorInternals {
  /** Label of the window the page runs in: "main", "pill", "copilot-popout", "meeting-banner". */
  readonly label: string;
  /**
   * Calls a native command. Application commands by name ("start_recording"); shell plugin
   * commands as "plugin:{plugin}|{command}" ("plugin:window|set_focus"). Resolves with the
   * command's JSON answer; rejects with the error string.
   */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Listens to an event sent to all windows; answers the function that stops listening. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** Sends an event from this page to every window (this one included). */
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __VELMOR_INTERNALS__?: VelmorInternals;
  }
}
