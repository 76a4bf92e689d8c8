import { Search } from "lucide-react";
import { useId, useMemo, useState, type KeyboardEvent, type ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

export interface CommandItem {
  id: string;
  label: string;
  /** Heading the item is listed under. */
  group?: string;
  /** Further words the filter matches. */
  keywords?: string[];
  icon?: ReactNode;
  /** Shown on the right, e.g. a shortcut or a kind. */
  hint?: ReactNode;
  onSelect: () => void;
}

export interface CommandListProps {
  items: CommandItem[];
  placeholder?: string;
  emptyText?: string;
  /** false when the caller filters the items itself (for instance through a search). */
  filter?: boolean;
  query?: string;
  onQueryChange?: (query: string) => void;
  autoFocus?: boolean;
  className?: string;
}

function matches(item: CommandItem, query: string): boolean {
  const needle = query.trim().toLowerCase();
  if (!needle) return true;
  return [item.label, ...(item.keywords ?? [])].some((text) => text.toLowerCase().includes(needle));
}

/**
 * A filter field over a list of commands: typing filters, the arrow keys move the
 * highlight, Enter runs the highlighted command. The list is a listbox for assistive tools.
 */
export function CommandList({
  items,
  placeholder = "Type a command or search…",
  emptyText = "No results",
  filter = true,
  query: controlledQuery,
  onQueryChange,
  autoFocus,
  className,
}: CommandListProps) {
  const [ownQuery, setOwnQuery] = useState("");
  const query = controlledQuery ?? ownQuery;
  const [highlight, setHighlight] = useState(0);
  const listId = useId();

  const shown = useMemo(() => (filter ? items.filter((item) => matches(item, query)) : items), [items, query, filter]);
  const active = Math.min(highlight, Math.max(0, shown.length - 1));

  function changeQuery(next: string) {
    setOwnQuery(next);
    setHighlight(0);
    onQueryChange?.(next);
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (shown.length === 0) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((active + step + shown.length) % shown.length);
    } else if (event.key === "Enter" && shown[active]) {
      event.preventDefault();
      shown[active].onSelect();
    }
  }

  let lastGroup: string | undefined;
  return (
    <div className={mergeClasses("flex flex-col overflow-hidden", className)}>
      <div className="flex items-center gap-2 border-b border-border px-3">
        <Search className="h-4 w-4 shrink-0 text-muted" aria-hidden />
        <input
          role="combobox"
          aria-expanded
          aria-controls={listId}
          aria-activedescendant={shown[active] ? `${listId}-${shown[active].id}` : undefined}
          autoFocus={autoFocus}
          value={query}
          placeholder={placeholder}
          onChange={(event) => changeQuery(event.target.value)}
          onKeyDown={onKeyDown}
          className="h-11 w-full bg-transparent text-sm outline-none placeholder:text-muted/70"
        />
      </div>
      <div id={listId} role="listbox" className="max-h-80 overflow-y-auto p-1">
        {shown.length === 0 && <p className="px-3 py-6 text-center text-sm text-muted">{emptyText}</p>}
        {shown.map((item, index) => {
          const heading = item.group && item.group !== lastGroup ? item.group : null;
          lastGroup = item.group;
          return (
            <div key={item.id}>
              {heading && <p className="px-2 pb-1 pt-2 text-xs font-medium text-muted">{heading}</p>}
              <div
                id={`${listId}-${item.id}`}
                role="option"
                aria-selected={index === active}
                onMouseEnter={() => setHighlight(index)}
                onMouseDown={(event) => event.preventDefault()}
                onClick={item.onSelect}
                className={mergeClasses(
                  "flex cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-sm",
                  index === active && "bg-surface-raised",
                )}
              >
                {item.icon}
                <span className="min-w-0 flex-1 truncate">{item.label}</span>
                {item.hint && <span className="text-xs text-muted">{item.hint}</span>}
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}
