import { useNavigate } from "react-router";
import { relationshipLabel } from "../naming";
import type { EntityRelationship } from "../types";

/** An entity's name that opens its page; without an id, the plain name. */
export function EntityLink({ id, name, title }: { id?: string | null; name: string; title?: string }) {
  const navigate = useNavigate();
  if (!id) return <span>{name}</span>;
  return (
    <button
      type="button"
      className="font-medium text-foreground underline-offset-2 hover:underline"
      title={title ?? `Open ${name}`}
      onClick={(event) => {
        // A link inside a clickable row opens the entity, not the row.
        event.stopPropagation();
        navigate(`/entity/${id}`);
      }}
    >
      {name}
    </button>
  );
}

/** One line per relationship: from-link, the kind in words, to-link. */
export function RelationshipLines({ relationships }: { relationships: EntityRelationship[] }) {
  return (
    <>
      {relationships.map((relationship, index) => (
        <p key={index} className="text-sm">
          <EntityLink id={relationship.from_id} name={relationship.from} /> {relationshipLabel(relationship.kind)}{" "}
          <EntityLink id={relationship.to_id} name={relationship.to} />
        </p>
      ))}
    </>
  );
}
