// The application's one composer, showing the draft other areas open with `openDraft`.
import { EmailComposer } from "./EmailComposer";
import { useEmailDraftStore } from "./emailDraftStore";

export function GlobalEmailComposer() {
  const { open, to, subject, body, source, meetingId, setOpen } = useEmailDraftStore();
  return (
    <EmailComposer open={open} onOpenChange={setOpen} to={to} subject={subject} body={body} source={source} meetingId={meetingId} />
  );
}
