import { Loader2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { BackendClient } from "../../backend/client";
import { isHttpUrl } from "../../lib/links";
import { openWebLink } from "../../native";
import { Toasts } from "../../stores/toastStore";
import { readFailed, readLoading, readReady, type ReadOutcome } from "../../lib/read";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, Input, ReadFailure } from "../../ui";
import { loadFindings, reportFunctionError, requestResearch } from "./detailBackend";
import {
  applyFindingChange,
  costLabel,
  InFlight,
  normalizeCitations,
  plural,
  researchKey,
  type FindingChange,
  type ResearchDepth,
  type ResearchFinding,
  type ResearchSource,
} from "./research";

const MIN_QUESTION = 3;

/** Questions sent to a web-grounded research agent; answers arrive live. */
export function ResearchPanel({ meetingId, openQuestions }: { meetingId: string; openQuestions: string[] }) {
  const [findings, setFindings] = useState<ResearchFinding[]>([]);
  // What the findings read answered: until it has, no question shows as never researched.
  const [findingsRead, setFindingsRead] = useState<ReadOutcome<true>>(readLoading);
  const answers = useAnswerGuard(meetingId);
  const [inFlightKeys, setInFlightKeys] = useState<ReadonlySet<string>>(new Set());
  const flight = useRef(new InFlight(setInFlightKeys));
  const [text, setText] = useState("");

  function readFindings() {
    const current = answers.latest();
    setFindingsRead(readLoading);
    loadFindings(meetingId).then(
      (rows) => {
        if (!current()) return;
        setFindings(rows);
        setFindingsRead(readReady(true));
      },
      (error: unknown) => current() && setFindingsRead(readFailed(error)),
    );
  }

  useEffect(() => {
    let live = true;
    setFindings([]);
    readFindings();
    const channel = BackendClient.channel(`research:${meetingId}`).on(
      "postgres_changes",
      { event: "*", schema: "public", table: "research_findings", filter: `meeting_id=eq.${meetingId}` },
      (payload) => {
        if (live) setFindings((list) => applyFindingChange(list, payload as unknown as FindingChange));
      },
    );
    try {
      channel.subscribe();
    } catch (error) {
      // A socket the page may not open (a policy refusing it) leaves the panel without live
      // answers; it must not take the whole page down.
      console.warn("research findings: no live updates", error);
    }
    return () => {
      live = false;
      void BackendClient.removeChannel(channel).catch(() => undefined);
    };
  }, [meetingId]);

  async function ask(question: string, source: ResearchSource, depth: ResearchDepth) {
    const key = researchKey(source, question);
    if (!flight.current.begin(key)) return;
    try {
      await requestResearch(meetingId, question, source, depth);
    } catch (error) {
      await reportFunctionError("Couldn't research that question", error);
    } finally {
      flight.current.end(key);
    }
  }

  function askCustom(depth: ResearchDepth) {
    const question = text.trim();
    if (question.length < MIN_QUESTION) {
      Toasts.warning("Question too short", "Add more detail before researching.");
      return;
    }
    setText("");
    void ask(question, "custom", depth);
  }

  const byQuestion = useMemo(() => {
    const map = new Map<string, ResearchFinding[]>();
    for (const f of findings) map.set(f.question, [...(map.get(f.question) ?? []), f]);
    return map;
  }, [findings]);
  const past = findings.filter((f) => f.source === "custom");

  return (
    <Card data-testid="research-panel">
      <CardHeader>
        <CardTitle>Research</CardTitle>
        <p className="text-xs text-muted">Send a question to a web-grounded research agent. Quick is fast and cheap. Deep verifies claims against multiple sources.</p>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {findingsRead.state === "failed" && (
          <ReadFailure title="Couldn't load this meeting's research" reason={findingsRead.error} retry={readFindings} compact />
        )}
        {findingsRead.state === "ready" && openQuestions.length > 0 && (
          <section className="flex flex-col gap-3">
            <p className="text-xs font-medium uppercase text-muted">From the meeting</p>
            {openQuestions.map((question) => {
              const answers = byQuestion.get(question) ?? [];
              const busy = inFlightKeys.has(researchKey("open_question", question));
              return (
                <div key={question} className="flex flex-col gap-2">
                  <p className="text-sm">{question}</p>
                  {answers.length > 0 ? (
                    answers.map((f) => <ResearchFindingCard key={f.id} finding={f} />)
                  ) : (
                    <ResearchButtons busy={busy} disabled={busy} onAsk={(depth) => void ask(question, "open_question", depth)} />
                  )}
                </div>
              );
            })}
          </section>
        )}
        <section className="flex flex-col gap-2">
          <p className="text-xs font-medium uppercase text-muted">Ask something else</p>
          <Input
            maxLength={500}
            placeholder="What do you want to learn? E.g. 'Compare their pricing tiers to ours.'"
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <ResearchButtons busy={false} disabled={text.trim().length < MIN_QUESTION} onAsk={askCustom} />
        </section>
        {findingsRead.state === "ready" && past.length > 0 && (
          <section className="flex flex-col gap-2">
            <p className="text-xs font-medium uppercase text-muted">Past research</p>
            {past.map((f) => (
              <ResearchFindingCard key={f.id} finding={f} showQuestion />
            ))}
          </section>
        )}
      </CardContent>
    </Card>
  );
}

function ResearchButtons({ busy, disabled, onAsk }: { busy: boolean; disabled: boolean; onAsk: (depth: ResearchDepth) => void }) {
  return (
    <div className="grid grid-cols-2 gap-2">
      {(
        [
          ["quick", "Quick check", "~10s · ~5¢"],
          ["deep", "Deep research", "~60s · ~25¢"],
        ] as const
      ).map(([depth, label, sub]) => (
        <Button key={depth} variant="outline" size="sm" className="h-auto flex-col items-start py-1.5" disabled={disabled} onClick={() => onAsk(depth)}>
          <span className="flex items-center gap-1">
            {busy && <Loader2 className="h-3 w-3 animate-spin" aria-hidden />}
            {label}
          </span>
          <span className="text-[10px] text-muted">{sub}</span>
        </Button>
      ))}
    </div>
  );
}

export function ResearchFindingCard({ finding, showQuestion = false }: { finding: ResearchFinding; showQuestion?: boolean }) {
  const question = showQuestion && <p className="text-sm font-medium">{finding.question}</p>;
  if (finding.state === "pending") {
    return (
      <div className="rounded-md border border-border p-2 text-sm" data-testid="finding">
        {question}
        <p className="flex items-center gap-2 text-muted">
          <Loader2 className="h-3 w-3 animate-spin" aria-hidden />
          {finding.depth === "deep" ? "Deep research in progress — searching, refining, verifying…" : "Searching…"}
          <Badge variant="secondary">{finding.depth}</Badge>
        </p>
      </div>
    );
  }
  if (finding.state === "failed") {
    return (
      <div className="rounded-md border border-danger/40 p-2 text-sm" data-testid="finding">
        {question}
        <p className="text-danger">
          Research failed: {finding.error_message || "unknown error"} <Badge variant="danger">failed</Badge>
        </p>
      </div>
    );
  }
  const citations = normalizeCitations(finding.citations);
  const searches = finding.web_search_count ?? 0;
  const cost = costLabel(finding.billed_cents);
  return (
    <div className="flex flex-col gap-2 rounded-md border border-border p-2 text-sm" data-testid="finding">
      {question}
      <p className="flex flex-wrap items-center gap-1 text-xs text-muted">
        <Badge variant="accent">{finding.depth === "deep" ? "Deep research" : "Quick check"}</Badge>
        {searches > 0 && <span>· {plural(searches, "search", "searches")}</span>}
        <span>· {plural(citations.length, "source", "sources")}</span>
        {cost && <span>· {cost}</span>}
      </p>
      <pre className="whitespace-pre-wrap font-sans">{finding.answer}</pre>
      {citations.length > 0 && (
        <div>
          <p className="text-xs font-medium">Sources</p>
          <ol className="list-decimal pl-5 text-xs">
            {citations.map((c, i) => (
              <li key={i}>
                <OutsideLink url={c.url} title={c.cited_text}>
                  {c.title || c.url}
                </OutsideLink>
                {c.cited_text && <p className="text-muted">"{c.cited_text}"</p>}
              </li>
            ))}
          </ol>
        </div>
      )}
    </div>
  );
}

/** A link from the backend: opened outside only when it is http or https, else plain text. */
export function OutsideLink({ url, title, children }: { url: string; title?: string; children: React.ReactNode }) {
  if (!isHttpUrl(url)) return <span title={title}>{children}</span>;
  return (
    <a
      href={url}
      title={title}
      rel="noopener noreferrer"
      className="text-accent underline"
      onClick={(event) => {
        event.preventDefault();
        void openWebLink(url);
      }}
    >
      {children}
    </a>
  );
}
