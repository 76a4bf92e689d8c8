// Route "copilot-popout" in its own window: the live co-pilot, chat and documents of the
// running recording beside the call.
import { X } from "lucide-react";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useLocation } from "react-router";
import { BackendClient } from "../../backend/client";
import { isDesktopShell, NativeBridge, onNativeEvent } from "../../native";
import { BrandMark, Button } from "../../ui";
import { useDragRegion } from "./useDragRegion";
import { useLiveTranscript, type LiveTranscript } from "./useLiveTranscript";
import { useTransparentWindow } from "./useTransparentWindow";

export interface CopilotPopoutSlots {
  /** The co-pilot panel and chat; it claims and releases co-host ownership while recording. */
  assistant: (props: { meetingId: string | null; recording: boolean; transcript: LiveTranscript }) => ReactNode;
  /** Runs before the pop-out closes (the co-pilot releases its ownership there). */
  beforeClose: (meetingId: string | null) => Promise<void>;
  /** The meeting's documents panel. */
  documentsPanel: (props: { meetingId: string; conversationTail: string }) => ReactNode;
}

/** The meeting the native side records, followed through "session_state"; the id stays when it stops. */
function useRecordedMeeting(initialId: string | null) {
  const [meetingId, setMeetingId] = useState(initialId);
  const [recording, setRecording] = useState(false);
  useEffect(() => {
    if (!isDesktopShell()) return;
    NativeBridge.currentSessionMeetingId().then(
      (id) => {
        if (!id) return;
        setMeetingId(id);
        setRecording(true);
      },
      () => {},
    );
    return onNativeEvent("session_state", (state) => {
      if (state.active && state.meeting_id) {
        setMeetingId(state.meeting_id);
        setRecording(true);
      } else setRecording(false);
    });
  }, []);
  return { meetingId, recording };
}

function useMeetingTitle(meetingId: string | null): string {
  const [title, setTitle] = useState("Co-pilot");
  useEffect(() => {
    if (!meetingId) return;
    let cancelled = false;
    void Promise.resolve(BackendClient.from("meetings").select("title").eq("id", meetingId).maybeSingle()).then(
      ({ data }) => {
        const loaded = (data as { title?: unknown } | null)?.title;
        if (!cancelled && typeof loaded === "string" && loaded) setTitle(loaded);
      },
      () => {},
    );
    return () => {
      cancelled = true;
    };
  }, [meetingId]);
  return title;
}

function dotClass(recording: boolean, status: LiveTranscript["streamStatus"]): string {
  if (!recording) return "bg-muted";
  if (status === "streaming") return "animate-pulse bg-success";
  if (status === "error") return "bg-danger";
  return "bg-success/40";
}

export function CopilotPopoutPage({ assistant, beforeClose, documentsPanel }: CopilotPopoutSlots) {
  useTransparentWindow();
  const onMouseDown = useDragRegion();
  const { search } = useLocation();
  const initialId = useMemo(() => new URLSearchParams(search).get("meeting_id") || null, [search]);
  const { meetingId, recording } = useRecordedMeeting(initialId);
  const title = useMeetingTitle(meetingId);
  const transcript = useLiveTranscript(meetingId);

  async function close() {
    await beforeClose(meetingId).catch(() => {});
    if (!isDesktopShell()) window.close();
    else await NativeBridge.hideCopilotPopout().catch(() => {});
  }

  return (
    <div className="flex h-screen flex-col rounded-2xl border border-border bg-surface/95 text-sm" onMouseDown={onMouseDown} data-testid="copilot-popout">
      <header className="flex items-center gap-2 border-b border-border px-3 py-2" data-drag-region>
        <BrandMark size={15} />
        <span className="min-w-0 flex-1 truncate font-semibold" data-drag-region>
          {title}
        </span>
        <span className={`h-2 w-2 rounded-full ${dotClass(recording, transcript.streamStatus)}`} data-testid="popout-dot" aria-hidden />
        <Button variant="ghost" size="iconSm" aria-label="Close co-pilot" data-no-drag onClick={() => void close()}>
          <X className="h-4 w-4" aria-hidden />
        </Button>
      </header>
      <main className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3">
        <h2 className="text-xs font-semibold uppercase text-muted">Live assistant</h2>
        {assistant({ meetingId, recording, transcript })}
        {meetingId && documentsPanel({ meetingId, conversationTail: transcript.partial })}
      </main>
    </div>
  );
}
