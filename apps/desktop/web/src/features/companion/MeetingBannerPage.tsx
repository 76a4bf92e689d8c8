// Route "meeting-banner" in its own window: a meeting is about to start; join it, record
// it, or open Velmor. It hides itself after a minute nobody looks at it.
import { ChevronDown, X } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useLocation } from "react-router";
import { currentWindow, NativeBridge, type MeetingAction } from "../../native";
import { BrandMark, Button, Popover, PopoverContent, PopoverTrigger } from "../../ui";
import {
  BANNER_AUTO_HIDE_MS,
  bannerKind,
  readBannerParams,
  startLine,
  VIDEO_BANNER_MENU_SIZE,
  VIDEO_BANNER_SIZE,
} from "./bannerParams";
import { useDragRegion } from "./useDragRegion";
import { useTransparentWindow } from "./useTransparentWindow";

const hide = () => NativeBridge.hideMeetingBanner().catch(() => {});

export function MeetingBannerPage() {
  useTransparentWindow();
  const onMouseDown = useDragRegion();
  const { search } = useLocation();
  const params = useMemo(() => readBannerParams(search), [search]);
  const kind = bannerKind(params);
  const [hovered, setHovered] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);

  useEffect(() => {
    if (hovered || menuOpen) return;
    const timer = setTimeout(() => void hide(), BANNER_AUTO_HIDE_MS);
    return () => clearTimeout(timer);
  }, [hovered, menuOpen]);

  useEffect(() => {
    if (kind !== "video") return;
    currentWindow.setSize(menuOpen ? VIDEO_BANNER_MENU_SIZE : VIDEO_BANNER_SIZE).catch(() => {});
  }, [kind, menuOpen]);

  async function send(action: MeetingAction) {
    try {
      await NativeBridge.requestMeetingAction(action, params.title, params.url);
    } catch {
      await hide();
    }
  }

  async function openAndRecord() {
    if (params.id) await NativeBridge.focusMainAndOpenMeeting(params.id).catch(() => {});
    await hide();
  }

  return (
    <div
      data-drag-region
      data-testid="meeting-banner"
      data-kind={kind}
      className="flex h-screen w-screen flex-col gap-2 rounded-2xl border border-border bg-surface/95 p-4 text-sm"
      onMouseDown={onMouseDown}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <div className="flex items-start gap-2" data-drag-region>
        <BrandMark size={20} />
        <div className="min-w-0 flex-1" data-drag-region>
          <p className="text-xs text-muted">{startLine(params.minutes)}</p>
          <p className="truncate font-semibold">{params.title}</p>
          {kind === "meeting" && <p className="text-xs text-muted">Join your meeting, then start recording in Velmor</p>}
        </div>
        <Button variant="ghost" size="iconSm" aria-label="Dismiss" data-no-drag onClick={() => void hide()}>
          <X className="h-4 w-4" aria-hidden />
        </Button>
      </div>
      <div data-no-drag className="flex">
        {kind === "video" && (
          <Popover open={menuOpen} onOpenChange={setMenuOpen}>
            <div className="flex">
              <Button variant="accent" size="sm" className="rounded-r-none" onClick={() => void send("join_record")}>
                Join & Record
              </Button>
              <PopoverTrigger asChild>
                <Button variant="accent" size="sm" className="rounded-l-none border-l border-white/20" aria-label="More join options">
                  <ChevronDown className="h-4 w-4" aria-hidden />
                </Button>
              </PopoverTrigger>
            </div>
            <PopoverContent className="flex w-40 flex-col p-1">
              <Button variant="ghost" size="sm" className="justify-start" onClick={() => void send("join")}>
                Just join
              </Button>
              <Button variant="ghost" size="sm" className="justify-start" onClick={() => void send("record")}>
                Just record
              </Button>
            </PopoverContent>
          </Popover>
        )}
        {kind === "event" && (
          <Button variant="accent" size="sm" onClick={() => void send("record")}>
            Start recording
          </Button>
        )}
        {kind === "meeting" && (
          <Button variant="accent" size="sm" onClick={() => void openAndRecord()}>
            Open Velmor & record
          </Button>
        )}
      </div>
    </div>
  );
}
