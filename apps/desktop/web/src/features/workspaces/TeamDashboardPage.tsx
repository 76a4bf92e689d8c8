// The dashboard of the active workspace: its figures, people and latest meetings.
import { AlertTriangle, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { useAnswerGuard } from "../../lib/useAnswerGuard";
import { Link } from "react-router";
import { errorMessage } from "../../backend/errors";
import { relativeAgo } from "../../lib/dates";
import { initialsOf } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import { Avatar, Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, ReadFailure, Spinner, Tooltip } from "../../ui";
import { people } from "./AdminStates";
import { getManagerOverview } from "./workspaceApi";
import { activeWorkspace, useWorkspaceStore } from "./workspaceStore";
import type { ManagerOverview } from "./types";

const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

function StartWorkspace() {
  async function create() {
    const answer = window.prompt("Name your workspace (your company or team name):");
    const name = answer?.trim();
    if (!name) return;
    const handle = userHandle();
    try {
      await useWorkspaceStore.getState().createTeam(name);
      if (handle?.current()) Toasts.success("Workspace created", `"${name}" is ready.`);
    } catch (error) {
      if (handle?.current()) Toasts.error("Couldn't create workspace", errorMessage(error));
    }
  }
  return (
    <Card className="mx-auto max-w-xl">
      <CardHeader>
        <CardTitle>Start a workspace</CardTitle>
        <CardDescription>
          Bring your team into Velmor. A workspace gives everyone a shared view of meetings, accounts, and commitments — the whole
          business in one place.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <Button onClick={() => void create()}>Create a workspace</Button>
      </CardContent>
    </Card>
  );
}

function Figure({ label, value, hint, warning }: { label: string; value: number; hint: string; warning?: boolean }) {
  return (
    <Card className={mergeClasses("p-4", warning && "border-warning/50")} data-testid="team-figure">
      <p className="flex items-center gap-1.5 text-xs text-muted">
        {warning && <AlertTriangle className="h-3.5 w-3.5 text-warning" aria-hidden />}
        {label}
      </p>
      <p className={mergeClasses("text-2xl font-semibold", warning && "text-warning")}>{value}</p>
      <p className="text-xs text-muted">{hint}</p>
    </Card>
  );
}

function InviteLink({ children = "Invite people" }: { children?: ReactNode }) {
  return (
    <Button size="sm" asChild>
      <Link to="/workspace/people">{children}</Link>
    </Button>
  );
}

function Overview({ overview }: { overview: ManagerOverview }) {
  const overdue = overview.action_items_overdue ?? 0;
  const byMember = overview.by_member ?? [];
  const recent = overview.recent ?? [];
  return (
    <>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <Figure label="Meetings this week" value={overview.meetings_this_week ?? 0} hint={`${overview.meetings_total ?? 0} all-time`} />
        <Figure label="Active members" value={overview.members ?? 0} hint={`${overview.meetings_shared ?? 0} shared meetings`} />
        <Figure
          label="Open commitments"
          value={overview.action_items_open ?? 0}
          hint={overdue > 0 ? `${overdue} overdue` : "none overdue"}
          warning={overdue > 0}
        />
        <Figure label="Shared / private" value={overview.meetings_shared ?? 0} hint={`${overview.meetings_private ?? 0} private`} />
      </div>

      {(overview.members ?? 0) <= 1 && (
        <Card className="flex items-center justify-between gap-4 p-4">
          <div>
            <p className="text-sm font-medium">Invite your team to see the whole business here</p>
            <p className="text-sm text-muted">Once teammates join, their meetings and commitments roll up into this dashboard.</p>
          </div>
          <InviteLink />
        </Card>
      )}

      <Card>
        <CardHeader>
          <CardTitle>Biggest updates</CardTitle>
          <CardDescription>The most important things happening across the business.</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-2 text-sm">
          {["Deals and risks surfaced across your team's meetings", "Shifts in what customers are asking for", "Where commitments are slipping"].map(
            (line) => (
              <p key={line} className="text-muted/60">
                {line}
              </p>
            ),
          )}
          <p className="text-xs text-muted">Coming soon — automatically curated from your team's meetings.</p>
        </CardContent>
      </Card>

      <div className="grid gap-4 lg:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>Your team</CardTitle>
            <CardDescription>{people(byMember.length)} in this workspace.</CardDescription>
          </CardHeader>
          <CardContent>
            {byMember.length === 0 ? (
              <p className="text-sm text-muted">No members yet.</p>
            ) : (
              <ul className="flex flex-col divide-y divide-border">
                {byMember.map((member) => (
                  <li key={member.user_id} className="flex items-center gap-3 py-2 text-sm" data-testid="team-member">
                    <Avatar initials={initialsOf(member.name)} />
                    <div className="min-w-0 flex-1">
                      <p className="flex items-center gap-1.5 truncate font-medium">
                        {member.name}
                        {member.role !== "member" && <Badge variant="secondary">{member.role}</Badge>}
                      </p>
                      <p className="text-xs text-muted">
                        {member.last_active ? `Last active ${relativeAgo(member.last_active)}` : "No recordings yet"}
                      </p>
                    </div>
                    <span className="text-xs text-muted">{plural(member.meetings ?? 0, "meeting", "meetings")}</span>
                  </li>
                ))}
              </ul>
            )}
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Team activity</CardTitle>
            <CardDescription>The latest meetings recorded across the workspace.</CardDescription>
          </CardHeader>
          <CardContent>
            {recent.length === 0 ? (
              <p className="text-sm text-muted">No meetings recorded in this workspace yet.</p>
            ) : (
              <ul className="flex flex-col divide-y divide-border">
                {recent.map((meeting) => (
                  <li key={meeting.id} className="flex items-center gap-3 py-2 text-sm">
                    <div className="min-w-0 flex-1">
                      <p className="truncate font-medium">{meeting.title?.trim() || "Untitled meeting"}</p>
                      <p className="text-xs text-muted">Recorded by {meeting.owner_name}</p>
                    </div>
                    <Badge variant={meeting.visibility === "workspace" ? "accent" : "secondary"}>
                      {meeting.visibility === "workspace" ? "Shared" : "Private"}
                    </Badge>
                    <span className="w-20 text-right text-xs text-muted">{relativeAgo(meeting.created_at)}</span>
                  </li>
                ))}
              </ul>
            )}
          </CardContent>
        </Card>
      </div>
    </>
  );
}

export function TeamDashboardPage() {
  const loaded = useWorkspaceStore((state) => state.loaded);
  const loadError = useWorkspaceStore((state) => state.loadError);
  const workspace = useWorkspaceStore(activeWorkspace);
  const workspaceId = workspace?.id ?? null;
  const [overview, setOverview] = useState<ManagerOverview | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Figures belong to the workspace they were read for: after a switch, the old team's are dropped.
  const answers = useAnswerGuard(workspaceId);

  const refresh = useCallback(async () => {
    if (!workspaceId) return;
    const current = answers.latest();
    setLoading(true);
    setError(null);
    try {
      const figures = await getManagerOverview(workspaceId);
      if (current()) setOverview(figures);
    } catch (failure) {
      if (current()) setError(errorMessage(failure, "Couldn't load your team dashboard."));
    } finally {
      if (current()) setLoading(false);
    }
  }, [workspaceId, answers]);

  useEffect(() => {
    setOverview(null);
    setError(null);
    setLoading(false);
    void refresh();
  }, [refresh]);

  // Workspaces that could not be read are not "no workspace": that would offer to start one.
  if (loaded && !workspace && loadError) {
    return (
      <ReadFailure title="Couldn't load your workspaces" reason={loadError} retry={() => void useWorkspaceStore.getState().load(true)} />
    );
  }
  if (loaded && !workspace) return <StartWorkspace />;

  return (
    <div className="flex flex-col gap-6" data-testid="team-dashboard">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <h1 className="text-xl font-semibold">Team dashboard</h1>
          <p className="text-sm text-muted">{workspace?.name || "Your team"}</p>
        </div>
        <div className="flex gap-2">
          <Button size="sm" variant="outline" onClick={() => void refresh()} disabled={loading}>
            <RefreshCw className={mergeClasses("h-3.5 w-3.5", loading && "animate-spin")} aria-hidden />
            Refresh
          </Button>
          <InviteLink />
        </div>
      </div>
      <div className="flex items-center gap-2">
        <Input disabled placeholder="Ask anything about the business…" aria-label="Ask anything about the business" />
        <Tooltip content="Coming soon — ask questions across your whole workspace.">
          <span className="shrink-0">
            <Badge variant="secondary" className="whitespace-nowrap">
              Coming soon
            </Badge>
          </span>
        </Tooltip>
      </div>
      {error ? (
        <ReadFailure title="Couldn't load your team dashboard" reason={error} retry={() => void refresh()} />
      ) : overview ? (
        <Overview overview={overview} />
      ) : (
        <div className="flex justify-center py-10">
          <Spinner className="h-6 w-6" />
        </div>
      )}
    </div>
  );
}
