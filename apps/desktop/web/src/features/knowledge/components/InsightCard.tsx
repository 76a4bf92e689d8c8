import { AlertTriangle, Check, FileText, GitBranch, ListChecks, Sparkles, TrendingUp, X, Zap, type LucideIcon } from "lucide-react";
import { useNavigate } from "react-router";
import { formatLocalDate } from "../../../lib/dates";
import { Badge, Button, Card } from "../../../ui";
import { insightKindLabel, type Insight } from "../insightKinds";
import { EntityLink } from "./EntityLink";

const KIND_ICONS: Record<string, LucideIcon> = {
  risk: AlertTriangle,
  opportunity: TrendingUp,
  follow_up: ListChecks,
  anomaly: Zap,
  relationship_change: GitBranch,
  digest: FileText,
};

export function insightIcon(kind: string): LucideIcon {
  return KIND_ICONS[kind] ?? Sparkles;
}

const SEVERITY_DOT: Record<string, string> = {
  high: "bg-danger",
  medium: "bg-warning",
  low: "bg-accent",
  info: "bg-muted",
};

interface InsightCardProps {
  insight: Insight;
  companyIdOf: (name: string) => string | undefined;
  onAct: (insight: Insight, status: "acted" | "dismissed") => void;
}

export function InsightCard({ insight, companyIdOf, onAct }: InsightCardProps) {
  const navigate = useNavigate();
  const Icon = insightIcon(insight.kind);
  const subject = insight.subject === "personal" ? "You" : (insight.account_name ?? "Account");
  const companyId = insight.subject === "personal" ? undefined : companyIdOf(subject);
  const meetings = insight.evidence.filter((item) => item.type === "meeting" && typeof item.id === "string" && item.id);
  const isNew = insight.status === "new";

  return (
    <Card className={`flex flex-col gap-2 p-4 ${isNew ? "border-accent/60" : ""}`} data-testid="insight-card">
      <div className="flex items-center gap-2 text-xs">
        <span className={`h-2 w-2 rounded-full ${SEVERITY_DOT[insight.severity] ?? "bg-muted"}`} title={`Severity: ${insight.severity}`} />
        <Badge variant="outline" className="gap-1">
          <Icon className="h-3 w-3" aria-hidden />
          {insightKindLabel(insight.kind)}
        </Badge>
        <span className="text-muted">{companyId ? <EntityLink id={companyId} name={subject} /> : subject}</span>
        {isNew && <span className="h-1.5 w-1.5 rounded-full bg-accent" title="New" />}
        <span className="ml-auto text-muted">{formatLocalDate(insight.created_at)}</span>
      </div>
      <h3 className="font-medium">{insight.title}</h3>
      <p className="whitespace-pre-line text-sm text-muted">{insight.body}</p>
      <div className="flex flex-wrap items-center gap-2">
        {meetings.map((item, index) => (
          <Button
            key={`${item.id}-${index}`}
            size="sm"
            variant="outline"
            title="Open the source meeting"
            onClick={() => navigate(`/meeting/${item.id}`)}
          >
            <FileText className="h-3 w-3" aria-hidden />
            {` Source${meetings.length > 1 ? ` ${index + 1}` : ""}`}
          </Button>
        ))}
        <span className="ml-auto flex gap-1">
          <Button size="iconSm" variant="ghost" title="Mark done" aria-label="Mark done" onClick={() => onAct(insight, "acted")}>
            <Check className="h-4 w-4" aria-hidden />
          </Button>
          <Button size="iconSm" variant="ghost" title="Dismiss" aria-label="Dismiss" onClick={() => onAct(insight, "dismissed")}>
            <X className="h-4 w-4" aria-hidden />
          </Button>
        </span>
      </div>
    </Card>
  );
}
