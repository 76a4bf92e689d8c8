import { useRead } from "../../../lib/read";
import { Card, CardContent, CardHeader, CardTitle, ReadFailure } from "../../../ui";
import { listMeetingEntities } from "../brainApi";
import { BrainVersion } from "../brainVersion";
import { kindIcon } from "./EntityIcons";
import { EntityLink } from "./EntityLink";

const SHOWN_KINDS = new Set(["person", "company"]);

/**
 * The people and companies a meeting mentions, each opening its entity page. Read again
 * whenever the knowledge base changes. None shows nothing; a failed read says so, with a retry.
 */
export function PeopleAndCompaniesPanel({ meetingId }: { meetingId: string }) {
  const version = BrainVersion((state) => state.version);
  const { read, retry } = useRead(meetingId, () => listMeetingEntities(meetingId), version);

  if (read.state === "failed") {
    return (
      <Card data-testid="people-and-companies">
        <CardHeader>
          <CardTitle>People & companies</CardTitle>
        </CardHeader>
        <CardContent>
          <ReadFailure title="Couldn't load the people and companies mentioned" reason={read.error} retry={retry} compact />
        </CardContent>
      </Card>
    );
  }
  const entities = read.state === "ready" ? read.data.filter((entity) => SHOWN_KINDS.has(entity.kind)) : [];
  if (entities.length === 0) return null;
  return (
    <Card data-testid="people-and-companies">
      <CardHeader className="flex flex-row items-center justify-between">
        <CardTitle>People & companies</CardTitle>
        <span className="text-xs text-muted">{entities.length}</span>
      </CardHeader>
      <CardContent className="flex flex-wrap gap-2">
        {entities.map((entity) => {
          const Icon = kindIcon(entity.kind);
          return (
            <span key={entity.id} className="inline-flex items-center gap-1 rounded-full border border-border px-2 py-1 text-sm">
              <Icon className="h-3 w-3 text-muted" aria-label={entity.kind} />
              <EntityLink id={entity.id} name={entity.name} />
            </span>
          );
        })}
      </CardContent>
    </Card>
  );
}
