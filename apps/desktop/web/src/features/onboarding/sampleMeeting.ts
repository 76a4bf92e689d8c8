// The meeting the sample recording opens. It is created as the meetings list creates a
// live recording: owned by the user, status "recording", started now.
import { BackendClient } from "../../backend/client";

export async function createSampleMeeting(userId: string): Promise<string> {
  const now = new Date().toISOString();
  const { data, error } = await BackendClient.from("meetings")
    .insert({
      owner_id: userId,
      title: "Sample recording",
      source: "local",
      kind: "meeting",
      status: "recording",
      starts_at: now,
      recording_started_at: now,
      description: null,
    })
    .select("id")
    .single();
  if (error || !data) throw new Error(error?.message ?? "Failed to create meeting");
  return String((data as { id: unknown }).id);
}
