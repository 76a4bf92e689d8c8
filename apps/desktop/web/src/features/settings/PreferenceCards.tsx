// Cards whose switches and tiles are presentational: nothing here is saved.
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../ui";
import { mergeClasses } from "../../lib/mergeClasses";
import { SettingToggle } from "./SettingToggle";

type Row = [label: string, description: string, on: boolean];

function ToggleCard({ title, description, rows }: { title: string; description: string; rows: Row[] }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent className="divide-y divide-border">
        {rows.map(([label, text, on]) => (
          <SettingToggle key={label} label={label} description={text} defaultChecked={on} />
        ))}
      </CardContent>
    </Card>
  );
}

export function ChannelsCard({ email }: { email: string | null }) {
  return (
    <ToggleCard
      title="Channels"
      description="Where Velmor can reach you. In-app is always on for unread counts in the bell."
      rows={[
        ["Desktop notifications", "Native OS pop-ups when meetings start, summaries finish, or urgent tasks are due", true],
        ["Email digest", `One summary a day to ${email ?? "your address"}`, false],
        ["Quiet hours", "Suppress non-urgent notifications from 8pm to 7am", true],
      ]}
    />
  );
}

export function NotifyAboutCard() {
  return (
    <ToggleCard
      title="What to notify me about"
      description="Toggle categories independently. Urgent items (meeting starting now, overdue high-priority task) always notify."
      rows={[
        ["Meetings", "Starting soon, summary ready, new action items", true],
        ["Documents", "Fields need input, data points extracted, doc ready to send", true],
        ["Tasks", "Due soon, overdue, newly created from email / meeting", true],
        ["System & compliance", "Integration changes, vendor reviews, usage thresholds, sync events", true],
        ["Relationship enrichment", "When Velmor updates a contact's title, company, or role", false],
      ]}
    />
  );
}

export function LiveAssistantCard() {
  return (
    <ToggleCard
      title="Live assistant"
      description="Behavior during active meetings."
      rows={[
        ["Proactive nudges", "Assistant surfaces forgotten agenda items and inconsistencies mid-meeting", false],
        ["Auto-summarize on meeting end", "Generate summary + action items within 60s of ending", true],
        ["Auto-create calendar events from action items", "Skip the review step for high-confidence dated items", false],
      ]}
    />
  );
}

export function RetentionCard() {
  return (
    <ToggleCard
      title="Retention"
      description="Control how long Velmor keeps your recordings."
      rows={[
        ["Auto-delete recordings after 90 days", "Transcripts, summaries, and tasks are kept; raw audio is deleted", false],
        ["Require recording consent prompt", "Confirms participant consent before each recording", true],
      ]}
    />
  );
}

export function AudioSourcesRows() {
  return (
    <>
      <SettingToggle label="Microphone" description="Your default input device" defaultChecked />
      <SettingToggle
        label="System audio (other side of meeting)"
        description="Captures speaker output — Zoom, Meet, Teams, phone calls"
        defaultChecked
      />
      <SettingToggle label="Noise suppression" description="Filters background noise before transcription" defaultChecked={false} />
    </>
  );
}

const SUMMARY_STYLES: [string, string][] = [
  ["Concise", "TL;DR + action items only"],
  ["Balanced", "Summary, decisions, actions"],
  ["Detailed", "Full narrative + quotes"],
];

export function SummaryStyleCard() {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Summary style</CardTitle>
        <CardDescription>How post-meeting summaries read.</CardDescription>
      </CardHeader>
      <CardContent className="grid grid-cols-3 gap-3">
        {SUMMARY_STYLES.map(([name, text]) => (
          <div
            key={name}
            className={mergeClasses(
              "rounded-lg border p-3",
              name === "Balanced" ? "border-accent bg-accent/10" : "border-border",
            )}
          >
            <p className="text-sm font-medium">{name}</p>
            <p className="text-xs text-muted">{text}</p>
          </div>
        ))}
      </CardContent>
    </Card>
  );
}
