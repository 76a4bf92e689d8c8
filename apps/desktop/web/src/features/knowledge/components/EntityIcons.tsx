import { Boxes, Briefcase, Building2, FolderKanban, Handshake, Hash, type LucideIcon, Package, User } from "lucide-react";
import { initialsOf } from "../../../lib/format";

const KIND_ICONS: Record<string, LucideIcon> = {
  person: User,
  company: Building2,
  product: Package,
  deal: Briefcase,
  project: FolderKanban,
  topic: Hash,
  commitment: Handshake,
};

export function kindIcon(kind: string): LucideIcon {
  return KIND_ICONS[kind] ?? Boxes;
}

/** The company icon for a company, else the name's initials, in a round badge. */
export function EntityAvatar({ kind, name }: { kind: string; name: string }) {
  return (
    <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-surface-raised text-xs font-semibold">
      {kind === "company" ? <Building2 className="h-4 w-4" aria-hidden /> : initialsOf(name)}
    </span>
  );
}
