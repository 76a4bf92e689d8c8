// The draft the application's one composer shows. Other areas (the assistant's drafts, the
// agent actions) open the composer by handing a draft to `openDraft`.
import { create } from "zustand";

export interface EmailDraft {
  /** One address, several separated by ", ", or a list of them. */
  to: string | readonly string[];
  subject: string;
  body: string;
  /** What the draft was made from, shown in the composer. */
  source?: string;
  meetingId?: string;
}

interface EmailDraftState {
  open: boolean;
  to: string;
  subject: string;
  body: string;
  source?: string;
  meetingId?: string;
  openDraft: (draft: EmailDraft) => void;
  setOpen: (open: boolean) => void;
}

export const useEmailDraftStore = create<EmailDraftState>((set) => ({
  open: false,
  to: "",
  subject: "",
  body: "",
  source: undefined,
  meetingId: undefined,
  openDraft: ({ to, subject, body, source, meetingId }) =>
    set({ open: true, to: typeof to === "string" ? to : to.join(", "), subject, body, source, meetingId }),
  setOpen: (open) => set({ open }),
}));
