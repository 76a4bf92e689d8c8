// The meeting banner's query parameters and what they make of the banner.

export interface BannerParams {
  id: string;
  title: string;
  minutes: number;
  variant: string;
  url: string;
  source: string;
}

export type BannerKind = "video" | "event" | "meeting";

export function readBannerParams(search: string): BannerParams {
  const query = new URLSearchParams(search);
  const minutes = Number.parseInt(query.get("minutes") ?? "5", 10);
  return {
    id: query.get("id") ?? "",
    title: query.get("title") ?? "Upcoming meeting",
    minutes: Number.isNaN(minutes) ? 5 : minutes,
    variant: query.get("variant") ?? "plain",
    url: query.get("url") ?? "",
    source: query.get("source") ?? "meeting",
  };
}

export function bannerKind(params: BannerParams): BannerKind {
  if (params.variant === "video" && params.url !== "") return "video";
  return params.source === "event" ? "event" : "meeting";
}

export function startLine(minutes: number): string {
  if (minutes <= 0) return "Starting now";
  if (minutes === 1) return "Starts in 1 minute";
  return `Starts in ${minutes} minutes`;
}

export const BANNER_AUTO_HIDE_MS = 60_000;
export const VIDEO_BANNER_SIZE = { width: 360, height: 140 };
export const VIDEO_BANNER_MENU_SIZE = { width: 360, height: 216 };
