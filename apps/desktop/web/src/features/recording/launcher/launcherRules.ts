// The rules of the new-recording launcher and the recording chip.
import type { Meeting } from "../../meetings";

export type DocumentUsage = "fill" | "context";
/** Document id → how Velmor should use it in the coming meeting. */
export type PickList = Record<string, DocumentUsage>;

/** Choosing the usage a document already has removes its pick; the other one switches it. */
export function togglePick(picks: PickList, documentId: string, usage: DocumentUsage): PickList {
  const next = { ...picks };
  if (next[documentId] === usage) delete next[documentId];
  else next[documentId] = usage;
  return next;
}

export function clearPick(picks: PickList, documentId: string): PickList {
  const next = { ...picks };
  delete next[documentId];
  return next;
}

export function pickSummary(picks: PickList): string {
  const usages = Object.values(picks);
  const fill = usages.filter((usage) => usage === "fill").length;
  return `${fill} to fill · ${usages.length - fill} for context`;
}

export function conflictTitle(meeting: Meeting | null): string {
  return meeting?.title?.trim() || "your current recording";
}

/**
 * The last quick-start request acted on. It lives as long as the page, not the launcher,
 * so a launcher mounted again (the layout comes back after a meeting page) does not start
 * the same request twice.
 */
let lastQuickStartNonce = 0;

/** Whether this nonce is a new request; claims it when it is. */
export function claimQuickStart(nonce: number): boolean {
  if (nonce === 0 || nonce === lastQuickStartNonce) return false;
  lastQuickStartNonce = nonce;
  return true;
}

export type ChipTarget = { kind: "recording" | "paused"; meeting: Meeting } | null;

/** What the recording chip leads back to: the native recording's meeting, else a paused one. */
export function chipTarget(meetings: readonly Meeting[], nativeMeetingId: string | null): ChipTarget {
  const recording = nativeMeetingId
    ? meetings.find((meeting) => meeting.status === "recording" && meeting.id === nativeMeetingId)
    : undefined;
  if (recording) return { kind: "recording", meeting: recording };
  const paused = meetings.find((meeting) => meeting.status === "paused");
  return paused ? { kind: "paused", meeting: paused } : null;
}

/** A document a meeting can use: only PDFs, by a case-blind part of the name. */
export interface PickableDocument {
  id: string;
  name: string;
  format: string | null;
  size_bytes: number | null;
  state: string | null;
}

export function pickableDocuments(documents: readonly PickableDocument[], filter: string): PickableDocument[] {
  const needle = filter.trim().toLowerCase();
  return documents.filter((document) => document.format === "pdf" && document.name.toLowerCase().includes(needle));
}
