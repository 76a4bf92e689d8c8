// The meeting routes and the main window's meeting work, composed from the meetings,
// recording and companion areas: the pages of one area fill the slots another offers.
import { useMemo, useState } from "react";
import { CopilotPopoutPage } from "../features/companion";
import { LiveAssistant, releaseCopilotOwnership } from "../features/copilot";
import { EmailComposer, GlobalEmailComposer } from "../features/email";
import { MeetingSkillsSlot } from "../features/integrations";
import { MeetingDetailRoute, type EmailComposerRequest, type MeetingDetailSlots } from "../features/meeting-detail";
import { MeetingPage, MeetingsPage, useMeetingStore } from "../features/meetings";
import {
  LiveMeetingPage,
  NewRecordingLauncher,
  resetTranscriptRecorder,
  resumeSavingTheRunningRecording,
  useNewRecordingStore,
  type LiveMeetingSlots,
} from "../features/recording";
import { MeetingTourAutoStart } from "../features/tours";
import { onNativeEvent, openWebLink } from "../native";
import { liveDocumentsPanel, MeetingDocumentsSlot } from "./documentSlots";
import type { StartupWork, UserScopedWork } from "./lifecycle";

export function MeetingRoute() {
  const quickStart = useNewRecordingStore((state) => state.quickStart);
  return (
    <>
      <MeetingPage
        live={() => <LiveMeetingPage slots={liveSlots} />}
        detail={() => <MeetingDetailWithComposer />}
        startRecording={quickStart}
      />
      {/* Meeting pages leave out the frame's overlays: drafts the assistant opens here need the composer too. */}
      <GlobalEmailComposer />
      {/* A quick start asked for here (a calendar event's "Start recording", the banner's record action) starts at once. */}
      <NewRecordingLauncher />
    </>
  );
}

/** The review page, whose follow-up e-mails open the composer, which reports the send back. */
function MeetingDetailWithComposer() {
  const [request, setRequest] = useState<EmailComposerRequest | null>(null);
  const [open, setOpen] = useState(false);
  const slots = useMemo<MeetingDetailSlots>(
    () => ({
      Skills: MeetingSkillsSlot,
      MeetingDocuments: MeetingDocumentsSlot,
      openEmailComposer: (next) => {
        setRequest(next);
        setOpen(true);
      },
    }),
    [],
  );
  return (
    <>
      <MeetingDetailRoute slots={slots} />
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

export function MeetingsRoute() {
  return <MeetingsPage />;
}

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
 * The live page's document variables, and its right column: the co-pilot, which mirrors
 * the pop-out while that owns it.
 */
const liveSlots: LiveMeetingSlots = {
  documentsPanel: (props) => <LiveDocumentsPanel {...props} />,
  assistant: ({ meeting, recording, finalCount }) => (
    <LiveAssistant meetingId={meeting.id} recording={recording} finalCount={finalCount} host="main" />
  ),
  tour: <MeetingTourAutoStart />,
};

/** The user's meetings are loaded at sign-in and forgotten at sign-out. */
export const meetingLifecycle: UserScopedWork = {
  clear: () => {
    useMeetingStore.getState().clear();
    resetTranscriptRecorder();
  },
  start: () => void useMeetingStore.getState().loadMeetings(),
};

/**
 * "meeting_action" from the meeting banner, which the native side hands to the main
 * window: open the meeting's link and/or start recording it.
 */
export const meetingActionWork: StartupWork = {
  start: () =>
    onNativeEvent("meeting_action", ({ action, title, meetingUrl }) => {
      if ((action === "join" || action === "join_record") && meetingUrl) {
        openWebLink(meetingUrl).catch((error: unknown) => console.warn("meeting link not opened", error));
      }
      if (action === "record" || action === "join_record") useNewRecordingStore.getState().quickStart(title || null);
    }),
};
