// Colours and icons of calendar items: recordings by their status, events by their source.
import { CalendarDays, CalendarPlus, Loader2, Mic, Pause, Play, TriangleAlert, type LucideIcon } from "lucide-react";
import type { CalendarItem } from "./types";

export interface ItemStyle {
  /** Block background and border. */
  block: string;
  /** The solid colour of bars and dots. */
  dot: string;
  icon: LucideIcon;
  spin?: boolean;
}

const ACCENT = { block: "bg-accent/20 border-accent text-foreground", dot: "bg-accent" };
const AMBER = { block: "bg-warning/15 border-warning text-foreground", dot: "bg-warning" };
const MOSS = { block: "bg-[#5f7d63]/25 border-[#7fa184] text-foreground", dot: "bg-[#7fa184]" };
const SAGE = { block: "bg-[#9caf88]/20 border-[#9caf88] text-foreground", dot: "bg-[#9caf88]" };
const DANGER = { block: "bg-danger/15 border-danger text-foreground", dot: "bg-danger" };

export function itemStyle(item: Pick<CalendarItem, "sourceKey" | "status" | "meetingId">): ItemStyle {
  if (item.sourceKey === "recording" || item.meetingId) {
    switch (item.status) {
      case "recording":
        return { ...ACCENT, icon: Mic };
      case "paused":
        return { ...AMBER, icon: Pause };
      case "processing":
        return { ...MOSS, icon: Loader2, spin: true };
      case "failed":
        return { ...DANGER, icon: TriangleAlert };
      default:
        return { ...MOSS, icon: Play };
    }
  }
  if (item.sourceKey === "velmor") return { ...ACCENT, icon: CalendarPlus };
  if (item.sourceKey === "outlook") return { ...SAGE, icon: CalendarDays };
  return { ...MOSS, icon: CalendarDays };
}

export const SOURCE_DOTS: Record<string, string> = {
  recording: MOSS.dot,
  velmor: ACCENT.dot,
  google: MOSS.dot,
  outlook: SAGE.dot,
};
