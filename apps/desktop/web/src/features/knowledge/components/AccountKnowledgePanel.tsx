import { useRead } from "../../../lib/read";
import { Badge, ReadView, Spinner } from "../../../ui";
import { readAccountKnowledge } from "../brainApi";
import type { AccountFact } from "../types";
import { FactLine } from "./FactLine";
import { EntityLink, RelationshipLines } from "./EntityLink";

function groupByEntity(facts: AccountFact[]): Array<{ name: string; kind: string; id: string | null; facts: AccountFact[] }> {
  const groups = new Map<string, { name: string; kind: string; id: string | null; facts: AccountFact[] }>();
  for (const fact of facts) {
    const key = `${fact.entity}|${fact.entity_kind}`;
    const group = groups.get(key) ?? { name: fact.entity, kind: fact.entity_kind, id: fact.entity_id, facts: [] };
    group.facts.push(fact);
    groups.set(key, group);
  }
  return [...groups.values()];
}

/** What the knowledge base holds about one account. */
export function AccountKnowledgePanel({ accountId }: { accountId: string }) {
  const { read, retry } = useRead(accountId, () => readAccountKnowledge(accountId));

  return (
    <section className="flex flex-col gap-2" data-testid="account-knowledge">
      <h4 className="text-sm font-semibold">What Velmor knows</h4>
      <p className="text-xs text-muted">
        Typed facts extracted across this account's meetings, each with a confidence score — the brain's structured knowledge.
      </p>
      <ReadView read={read} compact failureTitle="Couldn't load what Velmor knows" retry={retry} loading={<Spinner />}>
        {(knowledge) =>
          knowledge.facts.length === 0 ? (
            <p className="text-sm text-muted">
              Nothing yet. As you record meetings tagged to this account, Velmor extracts people, deals, and durable facts here
              automatically.
            </p>
          ) : (
            <>
              {groupByEntity(knowledge.facts).map((group) => (
                <div key={`${group.name}|${group.kind}`} className="flex flex-col gap-1">
                  <div className="flex items-center gap-2 text-sm">
                    <EntityLink id={group.id} name={group.name} />
                    <Badge variant="outline">{group.kind}</Badge>
                  </div>
                  {group.facts.map((fact) => (
                    <FactLine key={fact.id} className="ml-3 text-sm" claim={fact.claim} confidence={fact.confidence} />
                  ))}
                </div>
              ))}
              {knowledge.relationships.length > 0 && (
                <div className="flex flex-col gap-1">
                  <h5 className="text-sm font-medium"> Relationships</h5>
                  <RelationshipLines relationships={knowledge.relationships} />
                </div>
              )}
            </>
          )
        }
      </ReadView>
    </section>
  );
}
