// The API tab: a console filled from fixed sample data. Nothing is sent to the backend and
// nothing survives leaving the page; the texts say so rather than promise working keys.
import { MoreHorizontal } from "lucide-react";
import { useState } from "react";
import { Toasts } from "../../stores/toastStore";
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Checkbox,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  Progress,
} from "../../ui";
import { apiKeyPreview, generateApiKey } from "./settingsLogic";

const MINUTE = 60_000;
const DAY = 24 * 60 * MINUTE;

export const API_SCOPES = [
  "meetings:read",
  "meetings:write",
  "transcripts:read",
  "summaries:read",
  "action_items:read",
  "action_items:write",
  "tasks:read",
  "tasks:write",
  "documents:read",
  "documents:write",
  "people:read",
  "people:write",
  "companies:read",
  "companies:write",
] as const;

interface ApiKeyRow {
  id: string;
  label: string;
  preview: string;
  scopes: string[];
  createdAt: number;
  lastUsedAt: number | null;
  revokedAt: number | null;
}

function sampleKeys(now: number): ApiKeyRow[] {
  return [
    { id: "ak_1", label: "Personal dashboard", preview: "VELMOR_SK_4K2P9QX…7ZRD", scopes: ["meetings:read", "tasks:read", "tasks:write"], createdAt: now - 30 * DAY, lastUsedAt: now - 8 * MINUTE, revokedAt: null },
    { id: "ak_2", label: "Notion pipe (read-only)", preview: "VELMOR_SK_M81TQ0C…2B6W", scopes: ["meetings:read", "summaries:read"], createdAt: now - 60 * DAY, lastUsedAt: now - 2 * DAY, revokedAt: null },
    { id: "ak_3", label: "Old CI integration", preview: "VELMOR_SK_ZX5LA7V…K04N", scopes: ["tasks:read"], createdAt: now - 180 * DAY, lastUsedAt: null, revokedAt: now - 45 * DAY },
  ];
}

interface Webhook {
  id: string;
  url: string;
  events: string[];
  status: "Delivering" | "Failing" | "Pending";
  active: boolean;
}

const SAMPLE_WEBHOOKS: Webhook[] = [
  { id: "wh_1", url: "https://hooks.example.com/velmor/summaries", events: ["meeting.summary_ready", "action_item.extracted"], status: "Delivering", active: true },
  { id: "wh_2", url: "https://automation.example.org/incoming/tasks", events: ["task.created", "task.completed"], status: "Failing", active: true },
];

function lastUsed(key: ApiKeyRow, now: number): string {
  return key.lastUsedAt === null ? "Never used" : `Used ${Math.round((now - key.lastUsedAt) / MINUTE)} min ago`;
}

/** Enabled when the label is not blank, a scope is chosen and responsibility acknowledged. */
export function canGenerateKey(label: string, scopes: string[], acknowledged: boolean): boolean {
  return label.trim().length > 0 && scopes.length > 0 && acknowledged;
}

function GenerateApiKeyDialog({
  open,
  onOpenChange,
  onGenerate,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onGenerate: (label: string, scopes: string[]) => void;
}) {
  const [label, setLabel] = useState("");
  const [scopes, setScopes] = useState<string[]>([]);
  const [acknowledged, setAcknowledged] = useState(false);
  const reset = () => {
    setLabel("");
    setScopes([]);
    setAcknowledged(false);
  };
  const toggle = (scope: string) =>
    setScopes((current) => (current.includes(scope) ? current.filter((s) => s !== scope) : [...current, scope]));

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) reset();
        onOpenChange(next);
      }}
    >
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Generate API key</DialogTitle>
          <DialogDescription>
            Name the key and pick scopes. This is a preview: the key is made on this device, is not sent to Velmor and
            does not work yet.
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-4">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="api-key-label">Label</Label>
            <Input id="api-key-label" value={label} placeholder="e.g. Notion sync · production" onChange={(e) => setLabel(e.target.value)} />
          </div>
          <div>
            <p className="mb-2 text-sm font-medium">Scopes</p>
            <div className="flex flex-wrap gap-1.5">
              {API_SCOPES.map((scope) => (
                <Button
                  key={scope}
                  size="sm"
                  variant={scopes.includes(scope) ? "accent" : "outline"}
                  aria-pressed={scopes.includes(scope)}
                  onClick={() => toggle(scope)}
                >
                  {scope}
                </Button>
              ))}
            </div>
            {scopes.includes("transcripts:read") && (
              <p className="mt-2 text-sm text-warning">
                <strong>transcripts:read</strong> is the most sensitive scope. Every read will be audit-logged at the
                resource level.
              </p>
            )}
          </div>
          <label className="flex items-start gap-2 text-sm">
            <Checkbox checked={acknowledged} onCheckedChange={(value) => setAcknowledged(value === true)} />
            I acknowledge that I'm responsible for how data exported via this API key is stored, processed, and shared by
            the receiving system.
          </label>
          <div className="flex justify-end gap-2">
            <Button variant="ghost" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button
              disabled={!canGenerateKey(label, scopes, acknowledged)}
              onClick={() => {
                onGenerate(label.trim(), scopes);
                reset();
              }}
            >
              Generate
            </Button>
          </div>
        </div>
      </DialogContent>
    </Dialog>
  );
}

function NewKeyDialog({ apiKey, onClose }: { apiKey: string | null; onClose: () => void }) {
  return (
    <Dialog open={apiKey !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Your new API key</DialogTitle>
          <DialogDescription>Copy it now — we can't show it again after you close this dialog.</DialogDescription>
        </DialogHeader>
        <code className="block break-all rounded-md bg-surface-raised p-3 font-mono text-sm">{apiKey}</code>
        <p className="text-sm text-warning">A preview key: it is not active and gives no access to your Velmor data.</p>
        <div className="flex justify-end gap-2">
          <Button
            variant="outline"
            onClick={() =>
              void navigator.clipboard
                ?.writeText(apiKey ?? "")
                .then(() => Toasts.success("Copied", "Paste it somewhere safe now"))
                .catch(() => undefined)
            }
          >
            Copy
          </Button>
          <Button onClick={onClose}>I've saved it</Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}

export function ApiSettingsPreview() {
  const [now] = useState(() => Date.now());
  const [keys, setKeys] = useState(() => sampleKeys(now));
  const [webhooks, setWebhooks] = useState(SAMPLE_WEBHOOKS);
  const [generating, setGenerating] = useState(false);
  const [newKey, setNewKey] = useState<string | null>(null);
  const active = keys.filter((key) => key.revokedAt === null).length;

  function generate(label: string, scopes: string[]) {
    const key = generateApiKey();
    const created = Date.now();
    setKeys((current) => [
      { id: `ak_${created}`, label, preview: apiKeyPreview(key), scopes, createdAt: created, lastUsedAt: null, revokedAt: null },
      ...current,
    ]);
    setGenerating(false);
    setNewKey(key);
  }

  return (
    <div className="space-y-4">
      <Card>
        <CardHeader>
          <div className="flex items-center justify-between">
            <div>
              <CardTitle>API keys</CardTitle>
              <CardDescription>
                {active} active · {keys.length - active} revoked
              </CardDescription>
            </div>
            <Button size="sm" onClick={() => setGenerating(true)}>
              Generate key
            </Button>
          </div>
        </CardHeader>
        <CardContent className="divide-y divide-border">
          {keys.map((key) => (
            <div key={key.id} data-testid="api-key" className="flex items-start justify-between gap-3 py-3">
              <div className="min-w-0 space-y-1">
                <div className="flex items-center gap-2 text-sm font-medium">
                  {key.label}
                  {key.revokedAt !== null && <Badge>Revoked</Badge>}
                </div>
                <code className="font-mono text-xs text-muted">{key.preview}</code>
                <div className="flex flex-wrap gap-1">
                  {key.scopes.map((scope) => (
                    <Badge key={scope} variant={scope === "transcripts:read" ? "warning" : "default"}>
                      {scope}
                    </Badge>
                  ))}
                </div>
                <p className="text-xs text-muted">{lastUsed(key, now)}</p>
              </div>
              <div className="flex gap-1">
                {key.revokedAt === null && (
                  <Button
                    variant="ghost"
                    size="sm"
                    onClick={() =>
                      setKeys((current) => current.map((k) => (k.id === key.id ? { ...k, revokedAt: Date.now() } : k)))
                    }
                  >
                    Revoke
                  </Button>
                )}
                <Button variant="ghost" size="iconSm" aria-label="More">
                  <MoreHorizontal className="h-4 w-4" />
                </Button>
              </div>
            </div>
          ))}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>You're responsible for downstream handling</CardTitle>
          <CardDescription>
            When data leaves Velmor via the API, it leaves our infrastructure. You're responsible for how the receiving
            system stores, processes, and shares it — and for confirming you have authority to send it there.
          </CardDescription>
        </CardHeader>
        <CardContent>
          <span className="text-sm text-accent">Read the policy</span>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>Webhooks</CardTitle>
          <CardDescription>Velmor pushes events to endpoints you own as they happen.</CardDescription>
        </CardHeader>
        <CardContent className="space-y-2">
          {webhooks.length === 0 && <p className="text-sm text-muted">No webhooks configured yet.</p>}
          {webhooks.map((hook) => (
            <div key={hook.id} className="flex items-center justify-between gap-3 rounded-md border border-border p-3">
              <div className="min-w-0 space-y-1">
                <code className="block truncate font-mono text-xs">{hook.url}</code>
                <div className="flex flex-wrap gap-1">
                  {hook.events.map((event) => (
                    <Badge key={event}>{event}</Badge>
                  ))}
                  <Badge variant={hook.status === "Failing" ? "warning" : "default"}>{hook.status}</Badge>
                </div>
              </div>
              <Button
                variant="outline"
                size="sm"
                onClick={() => setWebhooks((current) => current.map((h) => (h.id === hook.id ? { ...h, active: !h.active } : h)))}
              >
                {hook.active ? "Disable" : "Enable"}
              </Button>
            </div>
          ))}
          <Button variant="outline" size="sm">
            Add endpoint
          </Button>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>Usage</CardTitle>
        </CardHeader>
        <CardContent className="space-y-3">
          <div className="flex justify-between text-sm">
            <span>Requests today</span>
            <span className="tabular-nums">3,240 / 10,000</span>
          </div>
          <Progress value={32} />
          <div className="grid grid-cols-3 gap-3 text-sm">
            <div className="rounded-md border border-border p-3">
              <p className="text-muted">Successful</p>
              <p className="font-semibold">3,187</p>
            </div>
            <div className="rounded-md border border-border p-3">
              <p className="text-muted">4xx errors</p>
              <p className="font-semibold">48</p>
            </div>
            <div className="rounded-md border border-border p-3">
              <p className="text-muted">5xx errors</p>
              <p className="font-semibold text-warning">5</p>
            </div>
          </div>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>Developer documentation</CardTitle>
          <CardDescription>Endpoints, authentication, rate limits, examples</CardDescription>
        </CardHeader>
        <CardContent>
          <Button variant="outline" size="sm">
            docs.velmor.example
          </Button>
        </CardContent>
      </Card>

      <GenerateApiKeyDialog open={generating} onOpenChange={setGenerating} onGenerate={generate} />
      <NewKeyDialog apiKey={newKey} onClose={() => setNewKey(null)} />
    </div>
  );
}
