import { useState } from "react";
import { useNavigate } from "react-router";
import { formatMonthDay } from "../../../lib/dates";
import { Badge, Button, Card, EmptyState, ReadFailure, Spinner, Tabs, TabsContent, TabsList, TabsTrigger } from "../../../ui";
import { kindIcon } from "../components/EntityIcons";
import { EntityLink } from "../components/EntityLink";
import { ProfileContextView } from "../components/ProfileContextView";
import { plural } from "../naming";
import type { BrainEntity } from "../types";
import { useBrainGraph } from "../useBrainGraph";
import { FactLine } from "../components/FactLine";
import { RelationshipsCard } from "./EntityPage";

const FILTERS: Array<[string | null, string]> = [
  [null, "All"],
  ["person", "People"],
  ["company", "Companies"],
  ["product", "Products"],
  ["deal", "Deals"],
  ["project", "Projects"],
];

export function KnowledgePage() {
  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6">
      <header>
        <h1 className="text-2xl font-semibold">Knowledge</h1>
        <p className="text-sm text-muted">
          Everything Velmor knows — starting with you, then the people, companies, and facts it learns from your meetings and
          email.
        </p>
      </header>
      <Tabs defaultValue="you">
        <TabsList>
          <TabsTrigger value="you">You</TabsTrigger>
          <TabsTrigger value="world">Your world</TabsTrigger>
        </TabsList>
        <TabsContent value="you">
          <ProfileContextView />
        </TabsContent>
        <TabsContent value="world">
          <YourWorld />
        </TabsContent>
      </Tabs>
    </div>
  );
}

function YourWorld() {
  const { graph, loading, failure, retry } = useBrainGraph({ once: true });
  const [kind, setKind] = useState<string | null>(null);
  if (loading) return <Spinner className="m-6" />;
  if (failure) return <ReadFailure title="Couldn't load the brain" reason={failure} retry={retry} />;
  const shown = kind ? graph.entities.filter((entity) => entity.kind === kind) : graph.entities;
  return (
    <div className="flex flex-col gap-3">
      {graph.entities.length > 0 && (
        <p className="text-sm text-muted">
          {graph.entityCount} {graph.entityCount === 1 ? "entity" : "entities"} · {plural(graph.factCount, "fact")}
        </p>
      )}
      <div className="flex flex-wrap gap-1">
        {FILTERS.map(([value, label]) => (
          <Button key={label} size="sm" variant={kind === value ? "secondary" : "ghost"} onClick={() => setKind(value)}>
            {label}
          </Button>
        ))}
      </div>
      {shown.length === 0 ? (
        graph.entities.length === 0 ? (
          <EmptyState
            title="Nothing learned yet"
            description="As you record meetings, Velmor extracts the people, companies, products, and facts it hears — they'll show up here automatically."
          />
        ) : (
          <EmptyState
            title="Nothing of this kind yet"
            description="Try a different filter — Velmor hasn't extracted any entities of this type yet."
          />
        )
      ) : (
        shown.map((entity) => <EntityCard key={entity.id} entity={entity} />)
      )}
      {graph.relationships.length > 0 && <RelationshipsCard relationships={graph.relationships} />}
    </div>
  );
}

function EntityCard({ entity }: { entity: BrainEntity }) {
  const navigate = useNavigate();
  const Icon = kindIcon(entity.kind);
  const first = entity.sources.slice(0, 4);
  const rest = entity.sources.length - first.length;
  return (
    <Card className="flex flex-col gap-2 p-4">
      <div className="flex items-center gap-2 text-sm">
        <Icon className="h-4 w-4" aria-hidden />
        <EntityLink id={entity.id} name={entity.name} />
        <Badge variant="outline">{entity.kind}</Badge>
        {entity.aliases.length > 0 && <span className="text-xs text-muted">aka {entity.aliases.slice(0, 3).join(", ")}</span>}
      </div>
      {entity.facts.length === 0 ? (
        <p className="text-sm text-muted">No facts yet.</p>
      ) : (
        entity.facts.map((fact) => (
          <FactLine key={fact.id} claim={fact.claim} confidence={fact.confidence} />
        ))
      )}
      {entity.sources.length === 0 ? (
        <p className="text-xs text-muted">Origin not recorded yet — populates next time its meeting is processed.</p>
      ) : (
        <p className="flex flex-wrap items-center gap-1 text-xs text-muted">
          From:
          {first.map((source, index) => (
            <span key={source.meetingId}>
              <button type="button" title="Open meeting" className="hover:underline" onClick={() => navigate(`/meeting/${source.meetingId}`)}>
                {source.title}
                {source.whenMs > 0 ? ` · ${formatMonthDay(source.whenMs)}` : ""}
              </button>
              {index < first.length - 1 ? "," : ""}
            </span>
          ))}
          {rest > 0 && <span>+{rest} more</span>}
        </p>
      )}
    </Card>
  );
}
