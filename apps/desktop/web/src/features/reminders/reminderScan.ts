// The reminder scan: every minute, find scheduled meetings and calendar events that start
// soon and raise the meeting banner for each, once.
import { loadBackendClient } from "../../backend/lazyClient";
import { readStored, removeStored, writeStored } from "../../lib/storage";
import { isDesktopShell, NativeBridge } from "../../native";
import type { StillCurrent } from "../../lib/lateAnswers";
import { notSigningOut, userHandle } from "../../stores/userHandle";
import { userPastGates } from "../../stores/accountGates";
import {
  eventCandidates,
  MAX_EVENTS,
  MAX_MEETINGS,
  meetingCandidates,
  notifiedKey,
  reminderDue,
  SCAN_INTERVAL_MS,
  scanRange,
  type ReminderCandidate,
  type ScheduledMeetingRow,
  type UpcomingEventRow,
} from "./reminderRules";

export const PENDING_MEETING_NAV_KEY = "velmor:pendingMeetingNav";

let scanStarted = false;

/** Starts the scan once per page load, in the desktop shell only. */
export function startReminderScan(): void {
  if (scanStarted || !isDesktopShell()) return;
  scanStarted = true;
  void scanUpcomingMeetings();
  setInterval(() => void scanUpcomingMeetings(), SCAN_INTERVAL_MS);
}

/**
 * A scan at once for a user whose session has just passed its gates: the page load's scan
 * found none past them, and a reminder due now must not wait for the next minute.
 */
export function scanForAdmittedUser(): void {
  if (isDesktopShell()) void scanUpcomingMeetings();
}

/**
 * One scan, for the user signed in when it starts: once another user (or nobody) is signed
 * in, or while the user's sign-out runs (it closes the banner), the scan raises nothing.
 */
export async function scanUpcomingMeetings(now: Date = new Date()): Promise<void> {
  const handle = userHandle(notSigningOut);
  // A session before its gates (the second step, the legal acceptance) is shown nothing of
  // the account's meetings.
  if (!handle || userPastGates() !== handle.userId) return;
  const userId = handle.userId;
  try {
    const { from, to } = scanRange(now);
    const backend = await loadBackendClient();
    const [{ safeMeetingUrl }, meetings, events] = await Promise.all([
      import("../calendar"),
      backend.from("meetings")
        .select("id, title, starts_at")
        .eq("owner_id", userId)
        .eq("status", "scheduled")
        .gte("starts_at", from.toISOString())
        .lte("starts_at", to.toISOString())
        .limit(MAX_MEETINGS),
      backend.from("calendar_events")
        .select("id, title, notes, starts_at, metadata")
        .eq("owner_id", userId)
        .is("deleted_at", null)
        .gte("starts_at", from.toISOString())
        .lte("starts_at", to.toISOString())
        .limit(MAX_EVENTS),
    ]);
    if (meetings.error) throw meetings.error;
    if (events.error) throw events.error;
    const candidates = [
      ...meetingCandidates(meetings.data as ScheduledMeetingRow[]),
      ...eventCandidates(events.data as UpcomingEventRow[], safeMeetingUrl),
    ];
    for (const candidate of candidates) {
      const minutes = reminderDue(candidate, now);
      if (minutes !== null) await showReminderBanner(candidate, minutes, handle.current);
    }
  } catch (error) {
    console.debug("pre-meeting notifier scan failed", error);
  }
}

/**
 * Raises the banner for a reminder not shown before. The reminder counts as shown only
 * once the banner is up, so a failed attempt is tried again at the next scan.
 */
export async function showReminderBanner(candidate: ReminderCandidate, minutes: number, current: StillCurrent): Promise<void> {
  const key = notifiedKey(candidate);
  if (!current() || readStored(key) !== null) return;
  try {
    await NativeBridge.showMeetingBanner({
      meetingId: candidate.id,
      title: candidate.title,
      minutesUntil: minutes,
      meetingUrl: candidate.meetingUrl,
      variant: candidate.variant,
      source: candidate.source,
    });
  } catch (error) {
    console.debug("show_meeting_banner failed", error);
    return;
  }
  // Raised as the user's sign-out began: the banner goes again with the rest of their work,
  // and the reminder stays unshown for them.
  if (!current()) {
    void NativeBridge.hideMeetingBanner().catch((error: unknown) => console.debug("hide_meeting_banner failed", error));
    return;
  }
  writeStored(key, String(Date.now()));
  if (candidate.source === "meeting") writeStored(PENDING_MEETING_NAV_KEY, candidate.id);
}

/** The meeting a reminder asked to open when the main window gains focus, taken once. */
export function takePendingMeetingNav(): string | null {
  const id = readStored(PENDING_MEETING_NAV_KEY);
  if (id !== null) removeStored(PENDING_MEETING_NAV_KEY);
  return id || null;
}
