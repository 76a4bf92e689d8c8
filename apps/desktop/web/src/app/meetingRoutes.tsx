// The meeting routes, composed from the meetings and recording areas: the pages of one area
// fill the slots the other offers.
import { MeetingDetailFallback, MeetingPage, MeetingsPage } from "../features/meetings";
import { LiveMeetingPage, useNewRecordingStore } from "../features/recording";

export function MeetingRoute() {
  const quickStart = useNewRecordingStore((state) => state.quickStart);
  return (
    <MeetingPage
      live={() => <LiveMeetingPage />}
      detail={(meeting) => <MeetingDetailFallback meeting={meeting} />}
      startRecording={quickStart}
    />
  );
}

export function MeetingsRoute() {
  return <MeetingsPage />;
}
