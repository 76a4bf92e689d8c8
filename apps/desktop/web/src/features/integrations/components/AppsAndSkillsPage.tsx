// "Apps & Skills": the AI skills that run on meetings, the user's own apps (to come) and the
// services they connect.
import {
  ClipboardList,
  Database,
  FileText,
  GraduationCap,
  Handshake,
  ListTodo,
  Mail,
  Sparkles,
  Swords,
  Target,
  TriangleAlert,
  type LucideIcon,
} from "lucide-react";
import { useEffect, type ReactNode } from "react";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ReadFailure, Switch, Tabs, TabsContent, TabsList, TabsTrigger, Tooltip } from "../../../ui";
import { useFeedbackPanelStore } from "../../feedback";
import { connectedConnectors, hasConnectedCrm, skillCatalog, type Skill } from "../catalog";
import { useIntegrationStore } from "../integrationStore";
import { IntegrationsList } from "./IntegrationsList";

const SKILL_ICONS: Record<string, LucideIcon> = {
  Mail,
  FileText,
  ListTodo,
  Target,
  TriangleAlert,
  Database,
  Swords,
  ClipboardList,
  Handshake,
  GraduationCap,
};

function Notice({ children }: { children: ReactNode }) {
  return <p className="rounded-lg border border-border bg-surface-raised/50 p-3 text-sm text-muted">{children}</p>;
}

function SkillRow({ skill, loaded, crmConnected }: { skill: Skill; loaded: boolean; crmConnected: boolean }) {
  const Icon = SKILL_ICONS[skill.icon] ?? Sparkles;
  return (
    <li className="flex items-start gap-3 py-3" data-skill={skill.id}>
      <Icon className="mt-0.5 h-5 w-5 shrink-0 text-accent" aria-hidden />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="font-medium">{skill.label}</span>
          <Badge variant={skill.output === "note" ? "secondary" : "accent"}>{skill.output === "note" ? "Insight" : "Action"}</Badge>
        </div>
        <p className="text-sm text-muted">{skill.description}</p>
      </div>
      {skill.needsCrm && loaded &&
        (crmConnected ? (
          <Tooltip content="On automatically while a CRM is connected — suggestions appear in your meeting summary.">
            <span className="flex items-center gap-2 text-xs text-muted">
              <Switch checked disabled aria-label={`${skill.label}: automatic`} />
              Auto
            </span>
          </Tooltip>
        ) : (
          <span className="text-xs text-muted">Connect a CRM</span>
        ))}
    </li>
  );
}

function SkillsTab({ loaded, crmConnected }: { loaded: boolean; crmConnected: boolean }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Skills</CardTitle>
        <CardDescription>
          AI actions that run over a finished meeting — follow-up drafts, recaps, CRM updates, deal analysis. Here's a preview of
          what's coming.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <Notice>
          <span className="font-medium text-foreground">Coming soon.</span> Skills aren't switched on yet — you'll be able to run
          these on your meetings shortly.
        </Notice>
        <ul className="divide-y divide-border">
          {skillCatalog.map((skill) => (
            <SkillRow key={skill.id} skill={skill} loaded={loaded} crmConnected={crmConnected} />
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

function AppsTab() {
  const openFeedback = useFeedbackPanelStore((state) => state.setOpen);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Bring your own apps</CardTitle>
        <CardDescription>
          Connect your company's own systems — like your CRM — so Velmor can pull context from them during a meeting and write
          records back when it ends, the same way it does with the built-in integrations. Each app is private to your workspace.
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-4">
        <div className="flex items-center justify-between gap-3 rounded-lg border border-border p-3">
          <div>
            <div className="font-medium">Your CRM / internal system</div>
            <p className="text-sm text-muted">e.g. a custom CRM like PQOS — read context + write records, scoped to your workspace.</p>
          </div>
          <Badge variant="secondary">Coming soon</Badge>
        </div>
        <div className="flex items-center gap-3">
          <Button variant="outline" onClick={() => openFeedback(true)}>
            Request early access{" "}
          </Button>
          <span className="text-sm text-muted">We'll set up a connector for your system.</span>
        </div>
        <Notice>
          <span className="font-medium text-foreground">How Apps differ from Integrations:</span> Integrations are services Velmor
          already supports out of the box (HubSpot, Gmail, Slack). Apps are <em>your</em> systems — configured per workspace,
          isolated from everyone else's.
        </Notice>
      </CardContent>
    </Card>
  );
}

export function AppsAndSkillsPage() {
  const { loaded, loadError, connectedIds, load } = useIntegrationStore();
  useEffect(() => {
    void load();
  }, [load]);
  const connectedCount = connectedConnectors(connectedIds).length;

  return (
    <div className="mx-auto max-w-[1000px] space-y-6 p-8">
      <div>
        <h1 className="text-2xl font-semibold">Apps & Skills</h1>
        <p className="mt-1 text-muted">
          Everything that extends what Velmor can do — AI skills that run on your meetings, your own apps, and the services you
          connect.
        </p>
      </div>
      {loadError && (
        <ReadFailure compact title="Couldn't load your connected services" reason={loadError} retry={() => void load(true)} />
      )}
      <Tabs defaultValue="skills">
        <TabsList>
          <TabsTrigger value="skills">
            Skills <Badge className="ml-1.5">{skillCatalog.length}</Badge>
          </TabsTrigger>
          <TabsTrigger value="apps">
            Apps <Badge variant="secondary" className="ml-1.5">0</Badge>
          </TabsTrigger>
          <TabsTrigger value="integrations">
            Integrations {loaded && !loadError && <Badge className="ml-1.5">{connectedCount}</Badge>}
          </TabsTrigger>
        </TabsList>
        <TabsContent value="skills">
          <SkillsTab loaded={loaded} crmConnected={hasConnectedCrm(connectedIds)} />
        </TabsContent>
        <TabsContent value="apps">
          <AppsTab />
        </TabsContent>
        <TabsContent value="integrations">
          <IntegrationsList />
        </TabsContent>
      </Tabs>
    </div>
  );
}

/** The meeting page's skills place: it keeps the skill settings loaded and shows nothing yet. */
export function MeetingSkillsSlot(_: { meetingId: string; summaryReady: boolean }) {
  const load = useIntegrationStore((state) => state.load);
  useIntegrationStore((state) => state.skillAutorun);
  useEffect(() => {
    void load();
  }, [load]);
  return null;
}
