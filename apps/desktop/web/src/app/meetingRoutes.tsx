// The meeting routes and the main window's meeting work, composed from the meetings,
// recording and companion areas: the pages of one area fill the slots another offers.
import { lazy, useMemo, useState, type ComponentType } from "react";
import { useParams } from "react-router";
import { canWriteCalendar, createExternalEvent, listCalendarConnections, openMeetingLink, safeMeetingUrl, useCalendarStore } from "../features/calendar";
import type { CopilotPopoutSlots } from "../features/companion";
import { LiveAssistant, MeetingAskBox, MeetingAskDrawer, releaseCopilotOwnership } from "../features/copilot";
import { CrmPanel } from "../features/crm";
import { EdgeNotConnectedError, EmailComposer } from "../features/email";
import { MeetingSkillsSlot } from "../features/integrations";
import { AccountTagPicker, PeopleAndCompaniesPanel } from "../features/knowledge";
import { MeetingDetailPage, type DetailMeeting, type EmailComposerRequest, type MeetingDetailServices, type MeetingDetailSlots } from "../features/meeting-detail";
import { MeetingPage, MeetingsPage, MeetingVisibilityToggle, useMeetingStore, type Meeting } from "../features/meetings";
import { LiveMeetingPage, useNewRecordingStore, type LiveMeetingSlots } from "../features/recording";
import { ShareDialog } from "../features/sharing";
import { DueDatePicker, useTaskStore } from "../features/tasks";
import { MeetingTourAutoStart } from "../features/tours";
import { RecordedByBadge } from "../features/workspaces";
import { useAuthStore } from "../stores/authStore";
import { liveDocumentsPanel, MeetingDocumentsSlot } from "./documentSlots";

export function MeetingRoute() {
  const quickStart = useNewRecordingStore((state) => state.quickStart);
  const { id = "" } = useParams();
  // The frame's overlays (composer, new-recording launcher, Ask drawer) come with the route
  // group outside the frame (routes.tsx).
  // A page shows one meeting: another id gets pages of its own, never the state (a phase,
  // an end sequence under way) of the meeting shown before.
  return (
    <MeetingPage
      key={id}
      live={(meeting) => <LiveMeetingPage key={meeting.id} slots={liveSlots} />}
      detail={(meeting) => <MeetingDetailWithComposer key={meeting.id} meeting={meeting} />}
      startRecording={quickStart}
      joinMeeting={joinLinkOf}
    />
  );
}

/** "Join meeting" of a calendar event without a recording: only for a link that is safe to open. */
function joinLinkOf(metadata: unknown): (() => void) | null {
  const url = safeMeetingUrl(metadata);
  return url ? () => void openMeetingLink(url) : null;
}

/**
 * What the review page writes through: the meetings store (so the list shows renames and
 * generated titles), the task and calendar stores, and the calendar area's accounts.
 */
const detailServices: MeetingDetailServices = {
  renameMeeting: async (id, title) => {
    const outcome = await useMeetingStore.getState().renameMeeting(id, title);
    if (!outcome.ok) throw new Error(outcome.error);
  },
  upsertMeeting: (meeting) => {
    const stored = useMeetingStore.getState().meetings.find((row) => row.id === meeting.id);
    useMeetingStore.getState().upsertMeeting({ ...(stored ?? (meeting as Meeting)), title: meeting.title });
  },
  addTask: (input) => useTaskStore.getState().addTask(input),
  addEvent: (input) => useCalendarStore.getState().addEvent(input),
  eventsOverlapping: (start, end) => useCalendarStore.getState().eventsOverlapping(start, end),
  listCalendarConnections,
  canWriteCalendar,
  createExternalEvent,
  isNotConnectedError: (error) => error instanceof EdgeNotConnectedError,
};

/** The visibility switch of the store's record (the page's copy may lag behind it). */
function VisibilityToggle({ meeting, editable }: { meeting: DetailMeeting; editable: boolean }) {
  const stored = useMeetingStore((state) => state.meetings.find((row) => row.id === meeting.id) ?? null);
  const shown = stored ?? (meeting as Meeting);
  return (
    <MeetingVisibilityToggle
      key={shown.visibility ?? "private"}
      meeting={shown}
      canEdit={editable}
      onChanged={(visibility) => useMeetingStore.getState().upsertMeeting({ ...shown, visibility })}
    />
  );
}

/** The review page, whose follow-up e-mails open the composer, which reports the send back. */
function MeetingDetailWithComposer({ meeting }: { meeting: Meeting }) {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const [request, setRequest] = useState<EmailComposerRequest | null>(null);
  const [open, setOpen] = useState(false);
  const slots = useMemo<MeetingDetailSlots>(
    () => ({
      Skills: MeetingSkillsSlot,
      Crm: CrmPanel,
      PeopleAndCompanies: PeopleAndCompaniesPanel,
      MeetingDocuments: MeetingDocumentsSlot,
      VisibilityToggle,
      RecordedBy: RecordedByBadge,
      AskBox: MeetingAskBox,
      AskDrawer: MeetingAskDrawer,
      DueDatePicker,
      openEmailComposer: (next) => {
        setRequest(next);
        setOpen(true);
      },
    }),
    [],
  );
  return (
    <>
      <MeetingDetailPage meeting={meeting} services={detailServices} slots={slots} userId={userId} />
      {request && (
        <EmailComposer
          open={open}
          onOpenChange={setOpen}
          to={request.to}
          subject={request.subject}
          body={request.body}
          source={request.source}
          meetingId={request.meetingId}
          onSent={request.onSent}
        />
      )}
    </>
  );
}

/** The list's "Share with people" opens the sharing area's dialog. */
export function MeetingsRoute() {
  return (
    <MeetingsPage
      shareDialog={({ meeting, onClose }) => (
        <ShareDialog open onOpenChange={(next) => !next && onClose()} meetingId={meeting.id} meetingTitle={meeting.title || "Untitled meeting"} />
      )}
    />
  );
}

// The companion area hands out each window's page on its own; the pop-out route renders
// inside its page's suspense boundary, which covers this load too.
const CopilotPopoutPage = lazy<ComponentType<CopilotPopoutSlots>>(async () => ({
  default: (await (await import("../features/companion")).loadCopilotPopoutPage()).CopilotPopoutPage,
}));

export function CopilotPopoutRoute() {
  return (
    <CopilotPopoutPage
      assistant={({ meetingId, recording, transcript }) => (
        <LiveAssistant meetingId={meetingId} recording={recording} finalCount={transcript.count} host="popout" />
      )}
      beforeClose={async (meetingId) => releaseCopilotOwnership(meetingId)}
      documentsPanel={(props) => <PopoutDocumentsPanel {...props} />}
    />
  );
}

const LiveDocumentsPanel = liveDocumentsPanel("docs");
const PopoutDocumentsPanel = liveDocumentsPanel("popout-docs");

/**
 * The live page's account tag, its document variables, and its right column: the co-pilot,
 * which mirrors the pop-out while that owns it.
 */
const liveSlots: LiveMeetingSlots = {
  accountTagPicker: (props) => <AccountTagPicker {...props} />,
  documentsPanel: (props) => <LiveDocumentsPanel {...props} />,
  assistant: ({ meeting, recording, finalCount }) => (
    <LiveAssistant meetingId={meeting.id} recording={recording} finalCount={finalCount} host="main" />
  ),
  tour: <MeetingTourAutoStart />,
};
