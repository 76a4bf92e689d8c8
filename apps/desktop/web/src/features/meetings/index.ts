// TEMPORARY: a minimal stand-in for the meetings area while it is being built elsewhere;
// replaced by the real area when it lands.
import { create } from "zustand";
import { BackendClient } from "../../backend/client";

export type MeetingStatus = "scheduled" | "recording" | "paused" | "processing" | "completed" | "failed" | "discarded";

export interface Meeting {
  id: string;
  owner_id: string | null;
  title: string | null;
  kind: "meeting" | "solo" | null;
  status: MeetingStatus;
  starts_at?: string | null;
  recording_started_at?: string | null;
  created_at?: string | null;
  duration_seconds?: number | null;
}

export const useMeetingStore = create<{ meetings: Meeting[]; loadMeetings: () => Promise<void> }>((set) => ({
  meetings: [],
  loadMeetings: async () => {
    const { data } = await BackendClient.from("meetings").select("*").order("created_at", { ascending: false }).limit(200);
    set({ meetings: (data ?? []) as Meeting[] });
  },
}));
