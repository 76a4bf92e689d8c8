// The rows of the backend tables "meetings" and "transcripts" as the interface reads them.

export type MeetingStatus = "scheduled" | "recording" | "paused" | "processing" | "completed" | "failed" | "discarded";
export type MeetingKind = "meeting" | "solo";
export type MeetingVisibility = "private" | "workspace";

export interface Meeting {
  id: string;
  owner_id: string | null;
  workspace_id?: string | null;
  title: string | null;
  description?: string | null;
  source?: string | null;
  kind: MeetingKind | null;
  status: MeetingStatus;
  visibility?: MeetingVisibility | null;
  starts_at?: string | null;
  recording_started_at?: string | null;
  recording_ended_at?: string | null;
  created_at?: string | null;
  duration_seconds?: number | null;
  notes?: string | null;
  account_id?: string | null;
  metadata?: Record<string, unknown> | null;
}

export type TranscriptSource = "mic" | "system" | "mixed";

export interface TranscriptRow {
  id?: string;
  meeting_id: string;
  chunk_index: number | null;
  start_ms: number | null;
  end_ms: number | null;
  text: string;
  source: TranscriptSource | null;
  speaker_label: string | null;
}
