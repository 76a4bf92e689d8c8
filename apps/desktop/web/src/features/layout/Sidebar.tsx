import { LogOut, ShieldCheck } from "lucide-react";
import { useEffect, useState } from "react";
import { NavLink, useNavigate } from "react-router";
import { initialsOf } from "../../lib/format";
import { mergeClasses } from "../../lib/mergeClasses";
import { useAuthStore } from "../../stores/authStore";
import { Toasts } from "../../stores/toastStore";
import { Avatar, BrandWordmark, Button } from "../../ui";
import { personalAdminNav, personalNav, teamNav, type NavItem } from "./navigation";
import { Slot, useWorkspaceLensSource } from "./slots";

export type Lens = "me" | "team";

function NavList({ items }: { items: NavItem[] }) {
  return (
    <ul className="flex flex-col gap-0.5">
      {items.map((item) => (
        <li key={`${item.path}:${item.label}`}>
          <NavLink
            to={item.path}
            end={item.exact}
            data-tour={item.tourAnchor}
            className={({ isActive }) =>
              mergeClasses(
                "block rounded-md px-3 py-1.5 text-sm text-muted hover:bg-surface-raised hover:text-foreground",
                isActive && "bg-surface-raised text-foreground",
              )
            }
          >
            <span className="flex items-center justify-between gap-2">
              {item.label}
              {item.path === "/shared" && <Slot name="SharedBadge" />}
            </span>
          </NavLink>
        </li>
      ))}
    </ul>
  );
}

function LensToggle({ lens, onChange }: { lens: Lens; onChange: (lens: Lens) => void }) {
  return (
    <div data-tour="lens-toggle" role="radiogroup" aria-label="Lens" className="grid grid-cols-2 gap-1 rounded-lg bg-surface-raised p-1">
      {(["me", "team"] as const).map((value) => (
        <button
          key={value}
          type="button"
          role="radio"
          aria-checked={lens === value}
          onClick={() => onChange(value)}
          className={mergeClasses(
            "rounded-md py-1 text-sm text-muted",
            lens === value && "bg-surface text-foreground shadow-sm",
          )}
        >
          {value === "me" ? "Me" : "Team"}
        </button>
      ))}
    </div>
  );
}

export function Sidebar() {
  const navigate = useNavigate();
  const user = useAuthStore((state) => state.user);
  const profile = useAuthStore((state) => state.profile);
  const signOut = useAuthStore((state) => state.signOut);
  const workspaceLens = useWorkspaceLensSource();
  const storeLens = workspaceLens.useLens();
  const [chosenLens, setChosenLens] = useState<Lens>("me");
  const lens: Lens = storeLens === "team" || chosenLens === "team" ? "team" : "me";

  useEffect(() => workspaceLens.load(), [workspaceLens]);

  const email = profile?.email ?? user?.email ?? null;
  const name = profile?.fullName || user?.email || "Signed in";

  function chooseLens(next: Lens) {
    setChosenLens(next);
    workspaceLens.setLens(next);
    void navigate(next === "me" ? "/" : "/workspace");
  }

  // A sign-out can take a while (a recording's save settles first): shown, and not asked twice.
  const [signingOut, setSigningOut] = useState(false);

  async function handleSignOut() {
    setSigningOut(true);
    let signedOut = false;
    try {
      // The user may choose to stay signed in (a recording runs).
      signedOut = await signOut({ ask: true });
    } finally {
      setSigningOut(false);
    }
    if (!signedOut) return;
    Toasts.info("Signed out");
    void navigate("/sign-in", { replace: true });
  }

  return (
    <aside className="flex h-full w-[248px] shrink-0 flex-col border-r border-border bg-surface">
      <div className="px-4 pb-3 pt-5">
        <BrandWordmark height={26} />
      </div>
      <div className="px-3 pb-3">
        <LensToggle lens={lens} onChange={chooseLens} />
      </div>
      <nav aria-label="Main" className="flex-1 overflow-y-auto px-3">
        {lens === "me" ? (
          <>
            <NavList items={personalNav} />
            <p className="px-3 pb-1 pt-4 text-xs font-medium uppercase tracking-wide text-muted">Admin</p>
            <NavList items={personalAdminNav} />
          </>
        ) : (
          <>
            <Slot name="TeamSwitcher" />
            <NavList items={teamNav} />
          </>
        )}
      </nav>
      <div className="flex flex-col gap-3 border-t border-border p-3">
        <div className="flex items-start gap-2 px-1 text-xs text-muted">
          <ShieldCheck className="mt-0.5 h-3.5 w-3.5 shrink-0" aria-hidden />
          <div>
            <p>Encrypted at rest</p>
            <p>Encrypted in transit</p>
          </div>
        </div>
        <div className="flex items-center gap-2 px-1">
          <Avatar src={profile?.avatarUrl} initials={initialsOf(profile?.fullName, email)} />
          <div className="min-w-0 flex-1">
            <p className="truncate text-sm font-medium" data-testid="sidebar-user-name">
              {name}
            </p>
            {email && <p className="truncate text-xs text-muted">{email}</p>}
          </div>
        </div>
        <Slot name="SidebarFooterActions" />
        <Button variant="ghost" size="sm" className="justify-start" disabled={signingOut} onClick={() => void handleSignOut()}>
          <LogOut className="h-4 w-4" aria-hidden />
          {signingOut ? "Signing out…" : "Sign out"}
        </Button>
      </div>
    </aside>
  );
}
