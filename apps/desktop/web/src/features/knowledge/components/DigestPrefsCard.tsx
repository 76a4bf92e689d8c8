import { useEffect, useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { initialsOf } from "../../../lib/format";
import { useAnswerGuard } from "../../../lib/useAnswerGuard";
import { useAuthStore } from "../../../stores/authStore";
import { Toasts } from "../../../stores/toastStore";
import { Badge, Card, Spinner, Switch } from "../../../ui";
import { useWorkspaceStore } from "../../workspaces";
import { DigestPrefsNotDeployedError, getDigestPrefs, listDigestPolicies, saveDigestPrefs, type DigestPolicy } from "../digestApi";
import { digestAvailability, digestCategories, isPrivileged, memberLabel } from "../digestRules";
import { loadDigestWorkspace, type DigestWorkspace } from "../digestWorkspace";

interface Loaded extends DigestWorkspace {
  policy: DigestPolicy | null;
}

/** The member's own "Workspace digest" preferences for the active workspace. */
export function DigestPrefsCard() {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const activeWorkspaceId = useWorkspaceStore((state) => state.activeWorkspaceId);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [loading, setLoading] = useState(true);
  const [enabled, setEnabled] = useState(true);
  const [mutedCategories, setMutedCategories] = useState<string[]>([]);
  const [mutedPeople, setMutedPeople] = useState<string[]>([]);
  const [saving, setSaving] = useState(false);
  const [notDeployed, setNotDeployed] = useState(false);
  // The card shows one workspace at a time: on a switch the previous one's settings leave at
  // once (never saved to again), and its late answers and failures are dropped.
  const answers = useAnswerGuard(`${userId}:${activeWorkspaceId}`);

  useEffect(() => {
    if (!userId) return;
    const current = answers.latest();
    setLoading(true);
    setLoaded(null);
    setSaving(false);
    setNotDeployed(false);
    void (async () => {
      try {
        const workspace = await loadDigestWorkspace(userId, activeWorkspaceId);
        if (!workspace) return;
        const [policies, prefs] = await Promise.all([
          listDigestPolicies(workspace.workspaceId),
          getDigestPrefs(workspace.workspaceId),
        ]);
        if (!current()) return;
        setLoaded({ ...workspace, policy: policies.find((policy) => policy.member_user_id === userId) ?? null });
        setEnabled(prefs?.digest_enabled !== false);
        setMutedCategories(prefs?.muted_categories ?? []);
        setMutedPeople(prefs?.muted_source_user_ids ?? []);
      } catch (error) {
        if (current()) Toasts.error("Couldn't load digest prefs", errorMessage(error));
      } finally {
        if (current()) setLoading(false);
      }
    })();
  }, [userId, activeWorkspaceId, answers]);

  if (loading) {
    return (
      <Card className="p-5">
        <Spinner />
      </Card>
    );
  }
  if (!loaded || !userId) return null;

  const privileged = isPrivileged(loaded.role);
  const available = digestAvailability(userId, loaded.role, loaded.policy, loaded.roster);
  const noPolicy = !privileged && !loaded.policy;

  async function save(next: { enabled?: boolean; categories?: string[]; people?: string[] }) {
    const values = {
      digestEnabled: next.enabled ?? enabled,
      mutedCategories: next.categories ?? mutedCategories,
      mutedSourceUserIds: next.people ?? mutedPeople,
    };
    setEnabled(values.digestEnabled);
    setMutedCategories(values.mutedCategories);
    setMutedPeople(values.mutedSourceUserIds);
    setSaving(true);
    const current = answers.owner();
    try {
      await saveDigestPrefs({ workspaceId: loaded!.workspaceId, ...values });
    } catch (error) {
      if (!current()) return;
      if (error instanceof DigestPrefsNotDeployedError) setNotDeployed(true);
      else Toasts.error("Couldn't save", errorMessage(error));
    } finally {
      if (current()) setSaving(false);
    }
  }

  const toggled = (list: string[], value: string) => (list.includes(value) ? list.filter((v) => v !== value) : [...list, value]);
  const categoriesOn = available.categories.filter((key) => !mutedCategories.includes(key)).length;
  const peopleOn = available.people.filter((member) => !mutedPeople.includes(member.user_id)).length;

  return (
    <Card className="flex flex-col gap-3 p-5" data-testid="digest-prefs">
      <div className="flex items-center gap-2">
        <h3 className="font-semibold">Workspace digest</h3>
        {privileged && <Badge variant="accent">You see everything</Badge>}
      </div>
      <p className="text-sm text-muted">
        {privileged
          ? "As an owner/admin you receive every category from every member by default. Mute anything you don't want."
          : loaded.policy
            ? "What your workspace owner has allowed you to receive. Mute anything you'd rather not see."
            : "You're private by default — your workspace owner hasn't enabled digest updates for you yet."}
      </p>
      {notDeployed && (
        <p className="rounded-md bg-surface-raised p-3 text-sm">
          The digest preference tables aren't deployed yet (ADR 0005 D-P1 migration pending). Your selections will save once the
          migration is applied.
        </p>
      )}
      <div className="flex items-center gap-3">
        <div className="flex flex-col">
          <span className="text-sm font-medium">In-app digest</span>
          <span className="text-xs text-muted">Daily summary delivered to your Notifications feed.</span>
        </div>
        <Switch
          className="ml-auto"
          aria-label="In-app digest"
          checked={enabled}
          disabled={saving || notDeployed || noPolicy}
          onCheckedChange={(value) => void save({ enabled: value })}
        />
      </div>
      {noPolicy && !notDeployed && <p className="text-sm text-muted">Ask your workspace owner to give you access to digest categories.</p>}
      {enabled && !notDeployed && available.categories.length > 0 && (
        <ChipList title={`Categories you receive (${categoriesOn} on)`}>
          {digestCategories
            .filter((category) => available.categories.includes(category.key))
            .map((category) => (
              <Chip
                key={category.key}
                muted={mutedCategories.includes(category.key)}
                disabled={saving}
                onClick={() => void save({ categories: toggled(mutedCategories, category.key) })}
              >
                {category.label}
              </Chip>
            ))}
        </ChipList>
      )}
      {enabled && !notDeployed && available.people.length > 0 && (
        <ChipList title={`Sources you hear about (${peopleOn} on)`}>
          {available.people.map((member) => (
            <Chip
              key={member.user_id}
              muted={mutedPeople.includes(member.user_id)}
              disabled={saving}
              onClick={() => void save({ people: toggled(mutedPeople, member.user_id) })}
            >
              <span className="font-semibold">{initialsOf(member.full_name, member.email)}</span> {memberLabel(member)}
            </Chip>
          ))}
        </ChipList>
      )}
    </Card>
  );
}

function ChipList({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <span className="text-xs font-medium text-muted">{title}</span>
      <div className="flex flex-wrap gap-1">{children}</div>
    </div>
  );
}

function Chip({ muted, disabled, onClick, children }: { muted: boolean; disabled: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      title={muted ? "Muted — click to unmute" : "Click to mute"}
      disabled={disabled}
      aria-pressed={!muted}
      className={`rounded-full border px-2 py-0.5 text-xs ${muted ? "border-border text-muted line-through" : "border-accent/60"}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
