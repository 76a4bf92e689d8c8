import { useNavigate } from "react-router";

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
