import { releaseCohostOwnership } from "./cohostOwnership";
import { shellBus } from "./shellBus";

/** The pop-out's close button lets the co-host go at once rather than after 16 s of silence. */
export function releaseCopilotOwnership(meetingId: string | null | undefined): void {
  if (meetingId) releaseCohostOwnership(meetingId, shellBus);
}
