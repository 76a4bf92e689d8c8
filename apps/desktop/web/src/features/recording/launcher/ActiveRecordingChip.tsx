// The floating chip that leads back to a running or paused recording from any other page.
import { useEffect, useState } from "react";
import { matchPath, useLocation, useNavigate } from "react-router";
import { isDesktopShell, NativeBridge, onNativeEvent } from "../../../native";
import { useMeetingStore } from "../../meetings";
import { LevelBars, sameBars, type MeterBar } from "../../../ui";
import { chipMeterBars } from "../levelMeters";
import { chipTarget } from "./launcherRules";

export const CHIP_LEVEL_POLL_MS = 250;

/** The meeting the native side records: asked once, then followed through "session_state". */
function useNativeRecordingId(): string | null {
  const [meetingId, setMeetingId] = useState<string | null>(null);
  useEffect(() => {
    if (!isDesktopShell()) return;
    let followed = false;
    NativeBridge.currentSessionMeetingId().then(
      (id) => !followed && setMeetingId(id),
      () => {},
    );
    const stop = onNativeEvent("session_state", (state) => {
      followed = true;
      setMeetingId(state.active ? state.meeting_id : null);
    });
    return stop;
  }, []);
  return meetingId;
}

/**
 * The chip's meter, polling the level while it is shown (and only then: on the meeting
 * pages the chip is hidden, and each poll is a round trip to the native side). A poll that
 * leaves the bars as they are renders nothing.
 */
function PolledLevelBars() {
  const [bars, setBars] = useState<MeterBar[]>(() => chipMeterBars(0));
  useEffect(() => {
    const show = (level: number) => {
      const next = chipMeterBars(level);
      setBars((shown) => (sameBars(shown, next) ? shown : next));
    };
    const timer = setInterval(() => {
      NativeBridge.getAudioLevel().then(show, () => {});
    }, CHIP_LEVEL_POLL_MS);
    return () => clearInterval(timer);
  }, []);
  return <LevelBars bars={bars} label="Recording level" className="h-4" />;
}

export function ActiveRecordingChip() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const nativeId = useNativeRecordingId();
  const meetings = useMeetingStore((state) => state.meetings);
  if (matchPath("/meeting/*", pathname)) return null;
  const target = chipTarget(meetings, nativeId);
  if (!target) return null;
  const title = target.meeting.title ?? "";
  const recording = target.kind === "recording";
  return (
    <button
      type="button"
      className="fixed bottom-6 left-1/2 z-30 flex -translate-x-1/2 items-center gap-3 rounded-full border border-border bg-surface px-4 py-2 text-sm shadow-lg hover:bg-surface-raised"
      aria-label={recording ? `Return to recording: ${title}` : `Resume paused recording: ${title}`}
      data-testid="active-recording-chip"
      onClick={() => void navigate(`/meeting/${target.meeting.id}`)}
    >
      <span className={`h-2 w-2 rounded-full ${recording ? "animate-pulse bg-danger" : "bg-warning"}`} aria-hidden />
      <span className="font-medium">{recording ? "Recording" : "Paused"}</span>
      <span className="max-w-48 truncate text-muted">{title}</span>
      {recording && <PolledLevelBars />}
    </button>
  );
}
