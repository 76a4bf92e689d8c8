import { useState } from "react";
import { errorMessage } from "../../../backend/errors";
import { initialsOf } from "../../../lib/format";
import { useRead } from "../../../lib/read";
import { Toasts } from "../../../stores/toastStore";
import { Badge, Button, Card, ReadView, Spinner } from "../../../ui";
import { clearDigestPolicy, listDigestPolicies, saveDigestPolicy, type DigestPolicy } from "../digestApi";
import { digestCategories, memberLabel, policySummary, type RosterMember } from "../digestRules";

interface SectionProps {
  workspaceId: string;
  roster: RosterMember[];
  canManage: boolean;
}

/** The owners' per-member digest policies of one workspace. */
export function DigestPolicySection({ workspaceId, roster, canManage }: SectionProps) {
  // Until the stored policies are read, no member is shown as private and no editor opens:
  // an editor started from a failed read would save over the member's policy with nothing.
  const { read, retry } = useRead(canManage ? workspaceId : null, () => listDigestPolicies(workspaceId));
  const [openId, setOpenId] = useState<string | null>(null);

  if (!canManage) return null;
  const members = roster.filter((member) => (member.role ?? "member") === "member");

  return (
    <Card className="flex flex-col gap-3 p-5" data-testid="digest-policy">
      <h3 className="font-semibold">Digest policy</h3>
      <p className="text-sm text-muted">
        Choose what each member can hear about. Owners and admins see everything. Anyone without a policy below gets nothing
        (private by default).
      </p>
      <ReadView read={read} compact failureTitle="Couldn't load digest policies" retry={retry} loading={<Spinner />}>
        {(policies) => (
          <DigestPolicyRows
            workspaceId={workspaceId}
            roster={roster}
            members={members}
            policies={policies}
            openId={openId}
            setOpenId={setOpenId}
            reload={retry}
          />
        )}
      </ReadView>
    </Card>
  );
}

function DigestPolicyRows({
  workspaceId,
  roster,
  members,
  policies,
  openId,
  setOpenId,
  reload,
}: {
  workspaceId: string;
  roster: RosterMember[];
  members: RosterMember[];
  policies: DigestPolicy[];
  openId: string | null;
  setOpenId: (id: string | null) => void;
  reload: () => void;
}) {
  return (
    <>
      {members.length === 0 ? (
        <p className="text-sm text-muted">
          No member-tier teammates yet. Invite teammates and assign them the <code>member</code> role to curate what they
          receive.
        </p>
      ) : (
        members.map((member) => {
          const policy = policies.find((p) => p.member_user_id === member.user_id);
          const open = openId === member.user_id;
          return (
            <div key={member.user_id} className="flex flex-col gap-2">
              <div className="flex items-center gap-3 text-sm">
                <span className="flex h-7 w-7 items-center justify-center rounded-full bg-surface-raised text-xs font-semibold">
                  {initialsOf(member.full_name || member.email)}
                </span>
                <div className="flex flex-col">
                  <span>{memberLabel(member)}</span>
                  <span className="text-xs text-muted">{policySummary(policy, roster.length)}</span>
                </div>
                <Button size="sm" variant="outline" className="ml-auto" onClick={() => setOpenId(open ? null : member.user_id)}>
                  {open ? "Close" : policy ? "Edit" : "Set up"}
                </Button>
              </div>
              {open && (
                <DigestPolicyEditor
                  workspaceId={workspaceId}
                  member={member}
                  policy={policy}
                  roster={roster}
                  onDone={() => {
                    reload();
                    setOpenId(null);
                  }}
                />
              )}
            </div>
          );
        })
      )}
    </>
  );
}

export function DigestPolicyEditor({
  workspaceId,
  member,
  policy,
  roster,
  onDone,
}: {
  workspaceId: string;
  member: RosterMember;
  policy: DigestPolicy | undefined;
  roster: RosterMember[];
  onDone: () => void | Promise<void>;
}) {
  const [categories, setCategories] = useState<string[]>(policy?.allowed_categories ?? []);
  const [sources, setSources] = useState<string[]>(policy?.allowed_source_user_ids ?? []);
  const [busy, setBusy] = useState(false);
  const others = roster.filter((other) => other.user_id !== member.user_id);
  const name = memberLabel(member);
  const toggle = (list: string[], value: string) => (list.includes(value) ? list.filter((v) => v !== value) : [...list, value]);

  async function run(failureTitle: string, work: () => Promise<void>) {
    setBusy(true);
    try {
      await work();
      await onDone();
    } catch (error) {
      Toasts.error(failureTitle, errorMessage(error));
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="ml-10 flex flex-col gap-3 rounded-md bg-surface-raised p-3 text-sm">
      <div className="flex flex-col gap-1">
        <div className="flex items-center gap-2">
          <span className="font-medium">Categories</span>
          <button type="button" className="text-xs text-accent" onClick={() => setCategories(digestCategories.map((c) => c.key))}>
            all
          </button>
          <button type="button" className="text-xs text-accent" onClick={() => setCategories([])}>
            none
          </button>
        </div>
        <div className="flex flex-wrap gap-1">
          {digestCategories.map((category) => (
            <ToggleChip key={category.key} on={categories.includes(category.key)} onClick={() => setCategories(toggle(categories, category.key))}>
              {category.label}
            </ToggleChip>
          ))}
        </div>
      </div>
      <div className="flex flex-col gap-1">
        <div className="flex items-center gap-2">
          <span className="font-medium">Sources (whose activity)</span>
          <button type="button" className="text-xs text-accent" onClick={() => setSources(others.map((o) => o.user_id))}>
            everyone
          </button>
          <button type="button" className="text-xs text-accent" onClick={() => setSources([])}>
            none
          </button>
        </div>
        {others.length === 0 ? (
          <p className="text-xs text-muted">No other members in this workspace yet.</p>
        ) : (
          <div className="flex flex-wrap gap-1">
            {others.map((other) => (
              <ToggleChip key={other.user_id} on={sources.includes(other.user_id)} onClick={() => setSources(toggle(sources, other.user_id))}>
                {memberLabel(other)}
                {other.role && other.role !== "member" && <Badge variant="outline">{other.role}</Badge>}
              </ToggleChip>
            ))}
          </div>
        )}
      </div>
      <div className="flex gap-2">
        <Button
          size="sm"
          disabled={busy}
          onClick={() =>
            void run("Couldn't save", async () => {
              await saveDigestPolicy({ workspaceId, memberUserId: member.user_id, allowedCategories: categories, allowedSourceUserIds: sources });
              Toasts.success("Saved", `Updated ${name}'s digest policy.`);
            })
          }
        >
          Save
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={busy || !policy}
          onClick={() =>
            void run("Couldn't update", async () => {
              await clearDigestPolicy(workspaceId, member.user_id);
              Toasts.success("Now private", `${name} won't receive digests.`);
            })
          }
        >
          Make private
        </Button>
      </div>
    </div>
  );
}

function ToggleChip({ on, onClick, children }: { on: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={on}
      className={`flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs ${on ? "border-accent bg-accent/10" : "border-border text-muted"}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
