import { useEffect, useState } from "react";
import { isDesktopShell, NativeBridge } from "../../native";
import type { LiveSegment, StreamStatus } from "../recording";

export interface LiveTranscript {
  finals: LiveSegment[];
  partial: string;
  count: number;
  streamStatus: StreamStatus;
}

/**
 * The transcript events of a meeting as they arrive in this window. It shows no toasts,
 * saves nothing (the main window saves every final) and loads no saved rows.
 */
export function useLiveTranscript(meetingId: string | null): LiveTranscript {
  const [finals, setFinals] = useState<LiveSegment[]>([]);
  const [partial, setPartial] = useState("");
  const [streamStatus, setStatus] = useState<StreamStatus>("connecting");
  useEffect(() => {
    // Another meeting starts from nothing: the previous meeting's words are not its own.
    setFinals([]);
    setPartial("");
    setStatus("connecting");
    if (!meetingId || !isDesktopShell()) return;
    return NativeBridge.listenTranscript(meetingId, {
      onResult: (event) => {
        setStatus("streaming");
        if (event.is_final) {
          setFinals((current) => [...current, event]);
          setPartial("");
        } else setPartial(event.transcript);
      },
      onError: () => setStatus("error"),
      onConnected: () => setStatus((current) => (current === "connecting" ? "connected" : current)),
      onReconnecting: () => setStatus("connecting"),
    });
  }, [meetingId]);
  return { finals, partial, count: finals.length, streamStatus };
}
