import type { ReactNode } from "react";
import type { Meeting } from "../meetings";

/** The places of the live page that other areas fill (the app composes them). */
export interface LiveMeetingSlots {
  /** Tagging the meeting with an account; `onChange` writes the meeting's `account_id`. */
  accountTagPicker: (props: { accountId: string | null; onChange: (accountId: string | null) => void }) => ReactNode;
  /** The meeting's documents, given the current partial text as the tail of the conversation. */
  documentsPanel: (props: { meetingId: string; conversationTail: string }) => ReactNode;
  /** The co-pilot panel and chat of the right column. */
  assistant: (props: { meeting: Meeting; recording: boolean; finalCount: number }) => ReactNode;
  /** The meeting tour's automatic start. */
  tour: ReactNode;
}
