// Stop-gap for the route "/meeting/:id" until the meetings area's dispatcher is on main:
// it reads the meeting itself and hands the page services that write straight to the
// backend. Once the meetings, tasks and calendar areas land, the application layer renders
// `MeetingDetailPage` from the dispatcher with their stores instead, and this file goes.
import { useEffect, useState } from "react";
import { useParams } from "react-router";
import { BackendClient } from "../../backend/client";
import { errorMessage } from "../../backend/errors";
import { useAuthStore } from "../../stores/authStore";
import { Spinner } from "../../ui";
import { MeetingDetailPage } from "./MeetingDetailPage";
import type { DetailMeeting, MeetingDetailServices, MeetingDetailSlots } from "./services";

async function insertReturningId(table: string, row: Record<string, unknown>): Promise<{ id: string }> {
  const { data, error } = await BackendClient.from(table).insert(row).select("id").single();
  if (error || !data) throw new Error(errorMessage(error, "Insert failed"));
  return data as { id: string };
}

const directServices = (userId: string | null): MeetingDetailServices => ({
  renameMeeting: async (id, title) => {
    const { error } = await BackendClient.from("meetings").update({ title }).eq("id", id);
    if (error) throw new Error(errorMessage(error));
  },
  upsertMeeting: () => {},
  addTask: (input) =>
    insertReturningId("tasks", {
      owner_id: userId,
      title: input.title,
      due_at: input.dueAt ? input.dueAt.toISOString() : null,
      due_is_date_only: input.dueIsDateOnly,
      priority: input.priority,
      state: "open",
      source_meeting_id: input.sourceMeetingId,
      source_action_item_id: input.sourceActionItemId,
    }),
  addEvent: (input) =>
    insertReturningId("calendar_events", {
      owner_id: userId,
      title: input.title,
      notes: input.notes,
      starts_at: input.startsAt.toISOString(),
      ends_at: input.endsAt.toISOString(),
      source: "velmor",
      source_meeting_id: input.sourceMeetingId,
      source_action_item_id: input.sourceActionItemId,
    }),
  eventsOverlapping: () => [],
  listCalendarConnections: async () => [],
  canWriteCalendar: () => false,
  createExternalEvent: async () => {
    throw new Error("No calendar account connected");
  },
  isNotConnectedError: () => false,
});

export function MeetingDetailRoute({ slots }: { slots?: MeetingDetailSlots }) {
  const { id = "" } = useParams();
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const [meeting, setMeeting] = useState<DetailMeeting | null | undefined>(undefined);

  useEffect(() => {
    let live = true;
    setMeeting(undefined);
    void BackendClient.from("meetings")
      .select("*")
      .eq("id", id)
      .maybeSingle()
      .then(({ data }) => live && setMeeting((data as DetailMeeting | null) ?? null));
    return () => {
      live = false;
    };
  }, [id]);

  if (meeting === undefined) return <div className="flex h-screen items-center justify-center"><Spinner /></div>;
  if (meeting === null) return <div className="flex h-screen items-center justify-center"><p>Meeting not found.</p></div>;
  return <MeetingDetailPage meeting={meeting} services={directServices(userId)} slots={slots} userId={userId} />;
}
