import { CircleDashed, Clock, Mic, RotateCcw, Search, TriangleAlert, X } from "lucide-react";
import { useMemo, useState } from "react";
import { useRead } from "../../lib/read";
import { Link } from "react-router";
import { relativeDayLabel } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { Toasts } from "../../stores/toastStore";
import { Badge, Button, Card, CardContent, Input, ReadView, Tabs, TabsList, TabsTrigger } from "../../ui";
import { loadActionItems, stateChange, writeActionItemState } from "./actionItems";
import { groupByDueBucket, matchesFilter, matchesSearch, taskCounters, type TaskFilter } from "./dueBucket";
import type { ActionItem, ActionItemState, TaskPriority } from "./types";
import { useHighlightParam } from "./useHighlightParam";

const MAX_ITEMS = 500;

export const PRIORITY_DOTS: Record<TaskPriority, string> = {
  high: "bg-accent",
  medium: "bg-warning",
  low: "bg-[#9caf88]/70",
};

export function PriorityDot({ priority }: { priority: TaskPriority }) {
  return <span className={mergeClasses("inline-block h-2 w-2 shrink-0 rounded-full", PRIORITY_DOTS[priority] ?? PRIORITY_DOTS.medium)} aria-label={`${priority} priority`} />;
}

const readActionItems = () => loadActionItems({ limit: MAX_ITEMS });
const NO_ITEMS: ActionItem[] = [];

export function TasksPage() {
  const { read, retry, setData } = useRead("tasks", readActionItems);
  const items = read.state === "ready" ? read.data : NO_ITEMS;
  const [filter, setFilter] = useState<TaskFilter>("open");
  const [query, setQuery] = useState("");
  const { register } = useHighlightParam();

  const setState = async (id: string, state: ActionItemState) => {
    const change = stateChange(state);
    setData((current) => current.map((item) => (item.id === id ? { ...item, ...change } : item)));
    try {
      await writeActionItemState(id, change);
    } catch (error) {
      Toasts.error("Couldn't update task", error instanceof Error ? error.message : String(error));
      retry();
    }
  };

  const now = new Date();
  // Counts of a list that was not read would be zeros that are not true.
  const counters = read.state === "ready" ? taskCounters(items, now) : null;
  const groups = useMemo(
    () => groupByDueBucket(items.filter((item) => matchesFilter(item, filter, now) && matchesSearch(item, query)), now),
    [items, filter, query], // eslint-disable-line react-hooks/exhaustive-deps
  );

  return (
    <div className="flex flex-col gap-4" data-testid="tasks-page">
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Counter label="Open" value={counters?.open} hint="across all meetings" />
        <Counter label="Today" value={counters?.today} hint="due within today" />
        <Counter label="Overdue" value={counters?.overdue} hint="past due · act first" alert={(counters?.overdue ?? 0) > 0} />
        <Counter label="Dismissed" value={counters?.dismissed} hint="opted not to do" />
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <Tabs value={filter} onValueChange={(value) => setFilter(value as TaskFilter)}>
          <TabsList>
            <TabsTrigger value="open">Open</TabsTrigger>
            <TabsTrigger value="today">Today</TabsTrigger>
            <TabsTrigger value="overdue">Overdue</TabsTrigger>
            <TabsTrigger value="dismissed">Dismissed</TabsTrigger>
          </TabsList>
        </Tabs>
        <div className="relative ml-auto w-64">
          <Search className="absolute top-2.5 left-2 h-4 w-4 text-muted" aria-hidden />
          <Input className="pl-8" placeholder="Search tasks…" value={query} onChange={(change) => setQuery(change.target.value)} />
        </div>
      </div>
      <ReadView read={read} failureTitle="Couldn't load tasks" retry={retry} loading={<p className="text-sm text-muted">Loading tasks…</p>}>
        {() =>
          groups.length === 0 ? (
            <div className="rounded-lg border border-dashed border-border p-6 text-center text-sm">
              <p className="font-medium">{filter === "dismissed" ? "Nothing dismissed" : items.length === 0 ? "No tasks yet" : "Nothing matches"}</p>
              <p className="text-muted">
                {items.length === 0 ? "Record a meeting and Velmor will surface action items here." : "Try a different filter or clear the search."}
              </p>
            </div>
          ) : (
            groups.map(({ bucket, items: groupItems }) => (
              <Card key={bucket} data-bucket={bucket}>
                <CardContent className="pt-4">
                  <h3 className={mergeClasses("mb-2 flex items-center gap-2 text-sm font-semibold", bucket === "Overdue" && "text-accent")}>
                    {bucket === "Overdue" && <TriangleAlert className="h-4 w-4" aria-hidden />}
                    {bucket} <span className="text-xs text-muted">{groupItems.length}</span>
                  </h3>
                  <ul className="flex flex-col divide-y divide-border">
                    {groupItems.map((item) => (
                      <ActionItemRow key={item.id} item={item} rowRef={register(item.id)} onState={(state) => void setState(item.id, state)} />
                    ))}
                  </ul>
                </CardContent>
              </Card>
            ))
          )
        }
      </ReadView>
    </div>
  );
}

function Counter({ label, value, hint, alert = false }: { label: string; value: number | undefined; hint: string; alert?: boolean }) {
  return (
    <Card data-counter={label}>
      <CardContent className="pt-4">
        <p className="text-xs text-muted">{label}</p>
        <p className={mergeClasses("text-2xl font-semibold", alert && "text-accent")}>{value ?? "–"}</p>
        <p className="text-xs text-muted">{hint}</p>
      </CardContent>
    </Card>
  );
}

function ActionItemRow({
  item,
  rowRef,
  onState,
}: {
  item: ActionItem;
  rowRef: (element: HTMLElement | null) => void;
  onState: (state: ActionItemState) => void;
}) {
  const dismissed = item.state === "dismissed";
  return (
    <li ref={rowRef} className="flex items-center gap-3 py-2 text-sm" data-item-id={item.id}>
      {item.state === "accepted" ? (
        <Button size="iconSm" variant="ghost" title="Dismiss" aria-label="Dismiss" onClick={() => onState("dismissed")}>
          <X className="h-4 w-4" />
        </Button>
      ) : dismissed ? (
        <Button size="iconSm" variant="ghost" title="Restore" aria-label="Restore" onClick={() => onState("accepted")}>
          <RotateCcw className="h-4 w-4" />
        </Button>
      ) : (
        <CircleDashed className="mx-1.5 h-4 w-4 text-muted" aria-hidden />
      )}
      <div className="min-w-0 flex-1">
        <p className={mergeClasses("truncate", dismissed && "text-muted line-through")}>{item.title}</p>
        <p className="flex flex-wrap items-center gap-1.5 text-xs text-muted">
          <PriorityDot priority={item.priority} />
          {item.meeting_id ? (
            <Link to={`/meeting/${item.meeting_id}`} className="inline-flex items-center gap-1 hover:text-foreground">
              <Mic className="h-3 w-3" aria-hidden /> {item.meetings?.title || "Meeting"}
            </Link>
          ) : (
            <span className="inline-flex items-center gap-1">
              <Mic className="h-3 w-3" aria-hidden /> {item.meetings?.title || "Meeting"}
            </span>
          )}
          {item.proposed_due_at && (
            <>
              · <Clock className="h-3 w-3" aria-hidden /> {relativeDayLabel(new Date(item.proposed_due_at))}
            </>
          )}
          {item.proposed_owner && <>· owner: {item.proposed_owner}</>}
        </p>
      </div>
      {item.state === "pending" && (
        <>
          <Badge variant="warning">Awaiting</Badge>
          <Button size="sm" variant="accent" onClick={() => onState("accepted")}>Accept</Button>
          <Button size="sm" variant="ghost" onClick={() => onState("dismissed")}>Skip</Button>
        </>
      )}
    </li>
  );
}
