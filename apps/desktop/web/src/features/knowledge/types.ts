/** One fact about an entity, as the pages show it. */
export interface EntityFact {
  id: string;
  predicate: string;
  claim: string;
  confidence: number;
}

/** A meeting that mentions an entity. */
export interface EntitySource {
  meetingId: string;
  title: string;
  /** Recording start, else scheduled start, else creation, in Unix ms; 0 when none. */
  whenMs: number;
}

/** One stored entity of the knowledge base. */
export interface BrainEntity {
  id: string;
  name: string;
  kind: string;
  aliases: string[];
  mentionCount: number;
  facts: EntityFact[];
  sources: EntitySource[];
}

/** Several stored entities of one kind and name, shown as one entry. */
export interface GroupedEntity extends BrainEntity {
  memberIds: string[];
  memberNames: string[];
}

export interface EntityRelationship {
  from: string;
  to: string;
  kind: string;
  from_id: string;
  to_id: string;
}

export interface BrainGraph {
  entities: BrainEntity[];
  relationships: EntityRelationship[];
  entityCount: number;
  factCount: number;
}

export interface AccountFact {
  id: string;
  predicate: string;
  claim: string;
  confidence: number;
  source_type: string | null;
  source_id: string | null;
  entity: string;
  entity_id: string | null;
  entity_kind: string;
}

export interface AccountKnowledge {
  facts: AccountFact[];
  relationships: EntityRelationship[];
  entityCount: number;
}
