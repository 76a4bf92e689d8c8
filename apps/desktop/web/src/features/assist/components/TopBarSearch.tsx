import { Building2, CalendarClock, CheckSquare, Handshake, Search, User } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { errorMessage } from "../../../backend/errors";
import { ReadFailure } from "../../../ui";
import { assistConnections, useAssistConnections, type EntityGroupEntry } from "../connections";
import { searchResults, type SearchResult } from "../topBarSearch";

const ICONS = { meeting: CalendarClock, task: CheckSquare, company: Building2, deal: Handshake, person: User };

/** The header's instant search over meetings, tasks and knowledge. */
export function TopBarSearch() {
  const meetings = useAssistConnections((state) => state.meetings);
  const tasks = useAssistConnections((state) => state.tasks);
  const [entities, setEntities] = useState<EntityGroupEntry[]>([]);
  const [entitiesLoading, setEntitiesLoading] = useState(false);
  const [entitiesError, setEntitiesError] = useState<string | null>(null);
  const entitiesRequested = useRef(false);
  const [input, setInput] = useState("");
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const navigate = useNavigate();

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", closeOutside);
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [open]);

  const loadEntities = () => {
    entitiesRequested.current = true;
    setEntitiesLoading(true);
    setEntitiesError(null);
    assistConnections()
      .loadEntityGroups()
      .then(
        (groups) => setEntities(groups),
        (error: unknown) => setEntitiesError(errorMessage(error)),
      )
      .finally(() => setEntitiesLoading(false));
  };

  const onFocus = () => {
    setOpen(true);
    if (meetings.items.length === 0 || meetings.error) meetings.load();
    if (tasks.items.length === 0 || tasks.error) tasks.load();
    if (!entitiesRequested.current || entitiesError) loadEntities();
  };

  // A list that could not be read says so: its matches are unknown, not absent.
  const failed = (
    [
      ["meetings", meetings.error, meetings.load],
      ["tasks", tasks.error, tasks.load],
      ["people and companies", entitiesError, loadEntities],
    ] as const
  ).filter(([, error]) => error !== null);

  const results = searchResults(input, { meetings: meetings.items, tasks: tasks.items, entities });

  const choose = (result: SearchResult | undefined) => {
    if (!result) return;
    setInput("");
    setOpen(false);
    navigate(result.to);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      choose(results[0]);
    } else if (event.key === "Escape") {
      setOpen(false);
      field.current?.blur();
    }
  };

  return (
    <div ref={box} className="relative w-72" data-tour="topbar-search">
      <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-muted" aria-hidden />
      <input
        ref={field}
        type="search"
        aria-label="Search"
        placeholder="Search"
        className="h-9 w-full rounded-md border border-border bg-surface pl-8 pr-3 text-sm outline-none focus:border-accent"
        value={input}
        onFocus={onFocus}
        onChange={(event) => {
          setInput(event.target.value);
          setOpen(true);
        }}
        onKeyDown={onKeyDown}
      />
      {open && input.trim() && (
        <div className="absolute left-0 right-0 top-10 z-30 rounded-md border border-border bg-surface p-1 shadow-xl" role="listbox">
          {failed.map(([noun, error, retry]) => (
            <ReadFailure key={noun} compact className="mb-1" title={`Couldn't search ${noun}`} reason={error ?? ""} retry={retry} />
          ))}
          {results.length === 0 ? (
            failed.length === 0 && (
              <p className="px-2 py-3 text-sm text-muted">{entitiesLoading ? "Searching…" : `No matches for "${input.trim()}".`}</p>
            )
          ) : (
            results.map((result) => {
              const Icon = ICONS[result.icon];
              return (
                <button
                  key={result.key}
                  type="button"
                  role="option"
                  aria-selected={false}
                  className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-background"
                  onClick={() => choose(result)}
                >
                  <Icon className="h-4 w-4 shrink-0 text-muted" aria-hidden />
                  <span className="min-w-0 flex-1">
                    <span className="block truncate">{result.label}</span>
                    {result.subLine && <span className="block truncate text-xs text-muted">{result.subLine}</span>}
                  </span>
                  <span className="text-xs text-muted">{result.tag}</span>
                </button>
              );
            })
          )}
        </div>
      )}
    </div>
  );
}
