// What a recipient may read of a shared meeting: only what the share's scopes grant.
import { readAllRows } from "../../backend/allRows";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { stringsOf } from "../../lib/strings";
import type { MeetingShare } from "./shareText";
import type { TranscriptChunk } from "./transcript";

export interface SharedMeetingView {
  share: MeetingShare;
  meeting: { title: string | null; recording_started_at?: string | null; starts_at?: string | null; created_at?: string | null; duration_seconds?: number | null } | null;
  summary: { summary_text: string | null; decisions: string[]; open_questions: string[] } | null;
  chunks: TranscriptChunk[];
  /** Why the summary or the transcript could not be read: a failure is not an empty section. */
  summaryError: string | null;
  chunksError: string | null;
  senderEmail: string | null;
}

/** The share (null when there is none for the user), then what it grants, read in parallel. */
/** The shared transcript, every row of it, with a failed read kept as its reason. */
function readSharedChunks(meetingId: string): Promise<{ data: TranscriptChunk[] | null; error: unknown }> {
  return readAllRows<TranscriptChunk>((from, to) =>
    BackendClient.from("transcripts").select("*").eq("meeting_id", meetingId).order("chunk_index", { ascending: true }).range(from, to),
  ).then(
    (data) => ({ data, error: null }),
    (error: unknown) => ({ data: null, error }),
  );
}

export async function readSharedMeeting(shareId: string): Promise<SharedMeetingView | null> {
  const { data: share, error } = await BackendClient.from("meeting_shares").select("*").eq("id", shareId).maybeSingle();
  if (error) throw new Error(errorMessage(error));
  if (!share) return null;
  const s = share as MeetingShare;
  const [meeting, summary, chunks, sender] = await Promise.all([
    BackendClient.from("meetings").select("*").eq("id", s.meeting_id).single(),
    s.scope_summary ? BackendClient.from("summaries").select("*").eq("meeting_id", s.meeting_id).maybeSingle() : null,
    s.scope_transcript ? readSharedChunks(s.meeting_id) : null,
    BackendClient.from("profiles").select("email").eq("id", s.owner_id).maybeSingle(),
  ]);
  const summaryRow = summary?.data as Record<string, unknown> | null | undefined;
  return {
    share: s,
    meeting: meeting.error ? null : (meeting.data as SharedMeetingView["meeting"]),
    summary: summaryRow
      ? {
          summary_text: typeof summaryRow.summary_text === "string" ? summaryRow.summary_text : null,
          decisions: stringsOf(summaryRow.decisions),
          open_questions: stringsOf(summaryRow.open_questions),
        }
      : null,
    chunks: (chunks?.data ?? []) as TranscriptChunk[],
    summaryError: summary?.error ? errorMessage(summary.error) : null,
    chunksError: chunks?.error ? errorMessage(chunks.error) : null,
    senderEmail: typeof sender.data?.email === "string" ? sender.data.email : null,
  };
}

/**
 * The addresses of the users who shared with this one, by user id. A failed read is thrown:
 * read as none, a search by sender would find nothing and say so.
 */
export async function readSenderAddresses(ownerIds: string[]): Promise<Map<string, string>> {
  const ids = [...new Set(ownerIds)];
  if (ids.length === 0) return new Map();
  const { data, error } = await BackendClient.from("profiles").select("id, email").in("id", ids);
  if (error) throw new Error(`Couldn't load the senders' addresses: ${errorMessage(error)}`);
  const rows = (data ?? []) as { id: string; email: unknown }[];
  return new Map(rows.filter((row) => typeof row.email === "string").map((row) => [row.id, row.email as string]));
}
