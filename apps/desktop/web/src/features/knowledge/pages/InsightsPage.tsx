import { RefreshCw } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { Button, EmptyState, ReadFailure, Spinner } from "../../../ui";
import { listBrainEntities, synthesizeBrain } from "../brainApi";
import { InsightCard, insightIcon } from "../components/InsightCard";
import {
  companyIdByName,
  filterInsights,
  insightSections,
  newestInsightsFirst,
  sectionInsights,
  type Insight,
  type InsightFilter,
} from "../insightKinds";
import { listInsights, setInsightStatus } from "../insightsApi";

/** The insights, or null when they could not be read (the failure is toasted). */
async function loadInsights(): Promise<Insight[] | null> {
  try {
    return await listInsights();
  } catch (error) {
    Toasts.error(errorMessage(error, "Couldn't load insights"));
    return null;
  }
}

const FILTERS: Array<[InsightFilter, string]> = [
  ["all", "All"],
  ["personal", "About you"],
  ["account", "Accounts"],
];

export function InsightsPage() {
  const [insights, setInsights] = useState<Insight[]>([]);
  const [loading, setLoading] = useState(true);
  // The first read failed: the page says so (no synthesis is asked for a list it could not read).
  const [loadFailure, setLoadFailure] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [preparing, setPreparing] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [filter, setFilter] = useState<InsightFilter>("all");
  const [view, setView] = useState<"sections" | "recent">("sections");
  const [companies, setCompanies] = useState<Array<{ id: string; name: string }>>([]);
  const companyIdOf = useMemo(() => companyIdByName(companies), [companies]);

  useEffect(() => {
    let live = true;
    void (async () => {
      setLoading(true);
      setLoadFailure(null);
      let first: Insight[];
      try {
        first = await listInsights();
      } catch (error) {
        if (live) {
          setLoadFailure(errorMessage(error, "Couldn't load insights"));
          setLoading(false);
        }
        return;
      }
      if (!live) return;
      setInsights(first);
      setLoading(false);
      if (first.length > 0) return;
      // Nothing yet: ask for a synthesis once, and list again when it made something.
      setPreparing(true);
      try {
        const reply = await synthesizeBrain("personal");
        if (!reply.skipped && (reply.insights_created ?? 0) > 0) {
          // Insights were made: a list that could not be read again is not "No insights yet".
          try {
            const next = await listInsights();
            if (live) setInsights(next);
          } catch (error) {
            if (live) setLoadFailure(errorMessage(error, "Couldn't load insights"));
          }
        }
      } catch {
        // the empty state says enough
      }
      if (live) setPreparing(false);
    })();
    listBrainEntities()
      .then((entities) => live && setCompanies(entities.filter((entity) => entity.kind === "company")))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [attempt]);

  async function refresh() {
    setRefreshing(true);
    try {
      const reply = await synthesizeBrain("personal");
      // A failed re-read keeps what the page shows: the insights have not gone away.
      const next = await loadInsights();
      if (next) setInsights(next);
      const created = reply.insights_created ?? 0;
      if (reply.skipped) Toasts.info("You're all caught up");
      else if (created > 0) Toasts.success(`${created} new insight${created === 1 ? "" : "s"}`);
    } catch (error) {
      Toasts.error(errorMessage(error, "Couldn't refresh insights"));
    } finally {
      setRefreshing(false);
    }
  }

  async function act(insight: Insight, status: "acted" | "dismissed") {
    setInsights((shown) => shown.filter((item) => item.id !== insight.id));
    try {
      await setInsightStatus(insight.id, status);
      if (status === "acted") Toasts.success("Marked done");
    } catch {
      // Only this insight comes back: another acted on meanwhile stays as it was stored.
      setInsights((shown) => (shown.some((item) => item.id === insight.id) ? shown : [...shown, insight]));
      Toasts.error("Couldn't update insight");
    }
  }

  const shown = filterInsights(insights, filter);

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-6">
      <header className="flex items-start gap-2">
        <div>
          <h1 className="text-2xl font-semibold">Insights</h1>
          <p className="text-sm text-muted">
            What Velmor noticed across your meetings — about you and the businesses you work with. Synthesized from your meeting
            history.
          </p>
        </div>
        <Button
          className="ml-auto"
          size="icon"
          variant="ghost"
          title="Check for new insights"
          aria-label="Check for new insights"
          disabled={refreshing}
          onClick={() => void refresh()}
        >
          <RefreshCw className={`h-4 w-4 ${refreshing ? "animate-spin" : ""}`} aria-hidden />
        </Button>
      </header>
      <div className="flex flex-wrap gap-2">
        {FILTERS.map(([value, label]) => (
          <Button key={value} size="sm" variant={filter === value ? "secondary" : "ghost"} onClick={() => setFilter(value)}>
            {label}
          </Button>
        ))}
        <span className="ml-auto flex gap-1">
          <Button size="sm" variant={view === "sections" ? "secondary" : "ghost"} onClick={() => setView("sections")}>
            Sections
          </Button>
          <Button size="sm" variant={view === "recent" ? "secondary" : "ghost"} onClick={() => setView("recent")}>
            Recent
          </Button>
        </span>
      </div>
      {loading ? (
        <Spinner className="m-6" />
      ) : loadFailure ? (
        <ReadFailure title="Couldn't load insights" reason={loadFailure} retry={() => setAttempt((count) => count + 1)} />
      ) : shown.length === 0 ? (
        preparing ? (
          <EmptyState
            title="Preparing your insights…"
            description="Velmor is synthesizing your recent meetings. This takes a few seconds."
          />
        ) : (
          <EmptyState
            title="No insights yet"
            description="As you record meetings, Velmor synthesizes what changed — your open commitments and follow-ups, plus risk and opportunities for the accounts you work with. They'll show up here."
          />
        )
      ) : view === "recent" ? (
        <div className="flex flex-col gap-3">
          {newestInsightsFirst(shown).map((insight) => (
            <InsightCard key={insight.id} insight={insight} companyIdOf={companyIdOf} onAct={act} />
          ))}
        </div>
      ) : (
        sectionInsights(shown).map((section) => {
          const Icon = insightIcon(insightSections.find((s) => s.label === section.label)?.kinds[0] ?? "");
          return (
            <section key={section.label} className="flex flex-col gap-2">
              <h2 className="flex items-center gap-2 text-sm font-semibold">
                <Icon className="h-4 w-4" aria-hidden />
                {section.label}
                <span className="text-muted">{section.insights.length}</span>
              </h2>
              {section.insights.map((insight) => (
                <InsightCard key={insight.id} insight={insight} companyIdOf={companyIdOf} onAct={act} />
              ))}
            </section>
          );
        })
      )}
    </div>
  );
}
