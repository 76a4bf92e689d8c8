// Route "floating-pill" in the window "pill": the level of the running recording; a click
// opens the co-pilot pop-out, a drag moves the pill.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { reportError } from "../../lib/crashReporting";
import { currentWindow, NativeBridge, onNativeEvent } from "../../native";
import { BrandMark, Tooltip } from "../../ui";
import { startsDrag, type Press } from "./pillGesture";
import { PillLevelMeter } from "./PillLevelMeter";
import { useTransparentWindow } from "./useTransparentWindow";

async function openCopilot(): Promise<void> {
  try {
    const meetingId = await NativeBridge.currentSessionMeetingId();
    if (meetingId) await NativeBridge.showCopilotPopout(meetingId);
  } catch (error) {
    reportError("renderer.manual", error, { flow: "copilot_popout", step: "open_from_pill" });
  }
}

/** The meter with the level events: only it renders with each event, not the whole pill. */
function PillMeterFeed() {
  const [level, setLevel] = useState(0);
  useEffect(() => onNativeEvent("audio_level", setLevel), []);
  return <PillLevelMeter level={level} dragRegion={false} />;
}

export function FloatingPillPage() {
  useTransparentWindow();
  const press = useRef<Press | null>(null);

  const onMouseDown = (event: MouseEvent) => {
    if (event.button === 0) press.current = { x: event.screenX, y: event.screenY, dragging: false };
  };
  const onMouseMove = (event: MouseEvent) => {
    const current = press.current;
    if (!current || !startsDrag(current, event.screenX, event.screenY)) return;
    current.dragging = true;
    currentWindow.startDragging().catch(() => {});
  };
  const onMouseUp = () => {
    const current = press.current;
    press.current = null;
    if (current && !current.dragging) void openCopilot();
  };

  return (
    <Tooltip content="Click to open the co-pilot · drag to move">
      <div
        className="flex h-screen w-screen cursor-pointer select-none flex-col items-center justify-center gap-1 rounded-2xl bg-surface/90"
        data-testid="floating-pill"
        onMouseDown={onMouseDown}
        onMouseMove={onMouseMove}
        onMouseUp={onMouseUp}
      >
        <BrandMark size={16} />
        <PillMeterFeed />
      </div>
    </Tooltip>
  );
}
