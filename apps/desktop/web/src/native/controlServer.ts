// `ControlServerClient`: the local control endpoint of the native side, through which pause
// and end stop a recording. Its port and token come from the native side once per page.
import { z } from "../lib/zod";
import { isDesktopShell } from "./bridge";
import { invokeChecked } from "./checked";
import type { StopRecordingResult } from "./nativeBridge";

const controlServerInfoSchema = z.object({ port: z.number().int(), token: z.string() });
export type ControlServerInfo = z.output<typeof controlServerInfoSchema>;

export const CONTROL_SERVER_OUTSIDE_SHELL = "The control server is only available inside the desktop app.";

/** The first successful answer, kept for the life of the page. */
let cached: ControlServerInfo | null = null;
/** The request in flight: concurrent first calls share it; a failure is forgotten. */
let pending: Promise<ControlServerInfo> | null = null;

const fetchInfo = () => invokeChecked("get_control_server_info", controlServerInfoSchema);

async function getControlServerInfo(): Promise<ControlServerInfo> {
  if (!isDesktopShell()) throw new Error(CONTROL_SERVER_OUTSIDE_SHELL);
  if (cached) return cached;
  pending ??= fetchInfo().then(
    (info) => {
      cached = info;
      pending = null;
      return info;
    },
    (error: unknown) => {
      pending = null;
      throw error;
    },
  );
  return pending;
}

async function responseText(response: Response): Promise<string> {
  try {
    const body = await response.text();
    if (body) return body.slice(0, 200);
  } catch {
    // an unreadable body is described by the status text
  }
  return response.statusText;
}

export const ControlServerClient = {
  getControlServerInfo,

  /** Asks once at start-up so that the first pause does not wait for it. */
  async prefetchControlServerInfo(): Promise<void> {
    try {
      await getControlServerInfo();
    } catch {
      // asked again when needed
    }
  },

  /**
   * Stops the running recording through the control endpoint. No time limit of its own:
   * callers bound it with `withTimeout`.
   */
  async stopViaControlServer(): Promise<StopRecordingResult> {
    const { port, token } = await getControlServerInfo();
    const response = await fetch(`http://127.0.0.1:${port}/stop_recording`, {
      method: "POST",
      headers: { "x-velmor-token": token, "content-type": "application/json" },
    });
    if (!response.ok) throw new Error(`stop_recording http ${response.status}: ${await responseText(response)}`);
    return (await response.json()) as StopRecordingResult;
  },
};
