import { insightKinds } from "./insightKinds";
import type { DigestPolicy } from "./digestApi";

export interface RosterMember {
  user_id: string;
  role: string | null;
  full_name: string | null;
  email: string | null;
}

export const digestCategories = insightKinds.map(({ kind, pluralLabel }) => ({ key: kind, label: pluralLabel }));

export function isPrivileged(role: string | null | undefined): boolean {
  return role === "owner" || role === "admin";
}

/** What the viewer may receive: everything for owners and admins, else what their policy allows. */
export function digestAvailability(viewerId: string, role: string | null, policy: DigestPolicy | null, roster: RosterMember[]) {
  if (isPrivileged(role)) {
    return {
      categories: digestCategories.map((category) => category.key as string),
      people: roster.filter((member) => member.user_id !== viewerId),
    };
  }
  const allowedPeople = new Set(policy?.allowed_source_user_ids ?? []);
  return {
    categories: digestCategories.map((c) => c.key as string).filter((key) => policy?.allowed_categories.includes(key)),
    people: roster.filter((member) => allowedPeople.has(member.user_id)),
  };
}

/** "Private — receives nothing", or "2/5 categories · 1/3 sources". */
export function policySummary(policy: DigestPolicy | undefined, rosterSize: number): string {
  if (!policy) return "Private — receives nothing";
  return `${policy.allowed_categories.length}/5 categories · ${policy.allowed_source_user_ids.length}/${Math.max(0, rosterSize - 1)} sources`;
}

export function memberLabel(member: RosterMember): string {
  return member.full_name || member.email || "";
}
