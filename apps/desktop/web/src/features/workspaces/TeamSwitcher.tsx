// The team lens's switcher: which team is active, and creating another.
import { Check, ChevronsUpDown, Plus } from "lucide-react";
import { useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { userHandle } from "../../stores/userHandle";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Input,
  Popover,
  PopoverContent,
  PopoverTrigger,
  ReadFailure,
  Tooltip,
} from "../../ui";
import { teamsOf, useWorkspaceStore } from "./workspaceStore";

const TEAM_NAME_MAX = 80;

function CreateTeamDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);

  async function create() {
    const trimmed = name.trim();
    if (!trimmed || busy) return;
    setBusy(true);
    // Told to the user who created it, not to whoever is signed in when it answers.
    const handle = userHandle();
    try {
      await useWorkspaceStore.getState().createTeam(trimmed);
      if (!handle?.current()) return;
      Toasts.success("Team created", `“${trimmed}” is now your active workspace.`);
      setName("");
      onOpenChange(false);
    } catch (error) {
      if (handle?.current()) Toasts.error("Couldn't create team", errorMessage(error));
    } finally {
      setBusy(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Create a team workspace</DialogTitle>
          <DialogDescription>
            Everyone you invite shares its accounts, brain, and documents. Your personal meetings stay private to you.
          </DialogDescription>
        </DialogHeader>
        <form
          className="flex flex-col gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            void create();
          }}
        >
          <Input
            autoFocus
            aria-label="Team name"
            maxLength={TEAM_NAME_MAX}
            placeholder="Acme Sales"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
          <div className="flex justify-end gap-2">
            <Button variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button type="submit" disabled={busy || !name.trim()}>
              {busy ? "Creating…" : "Create team"}
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}

export function TeamSwitcher() {
  const teams = useWorkspaceStore(useShallow(teamsOf));
  const activeId = useWorkspaceStore((state) => state.activeWorkspaceId);
  const setActive = useWorkspaceStore((state) => state.setActive);
  const loaded = useWorkspaceStore((state) => state.loaded);
  const loadError = useWorkspaceStore((state) => state.loadError);
  const [creating, setCreating] = useState(false);
  const [listOpen, setListOpen] = useState(false);

  const active = teams.find((team) => team.id === activeId) ?? teams[0] ?? null;
  const shownName = active?.name || "Your team";
  const dialog = <CreateTeamDialog open={creating} onOpenChange={setCreating} />;

  // No teams listed because the list was not read is not "no teams": no offer to create one.
  if (teams.length === 0 && loadError) {
    return (
      <div className="px-1 pb-3" data-testid="team-switcher">
        <ReadFailure
          compact
          title="Couldn't load your teams"
          reason={loadError}
          retry={() => void useWorkspaceStore.getState().load(true)}
        />
      </div>
    );
  }
  if (teams.length === 0 && !loaded) return <p className="px-3 pb-3 text-xs text-muted">Loading teams…</p>;

  if (teams.length === 0) {
    return (
      <div className="pb-3" data-testid="team-switcher">
        <Button variant="outline" size="sm" className="w-full" onClick={() => setCreating(true)}>
          <Plus className="h-3.5 w-3.5" aria-hidden />
          Create / join team
        </Button>
        {dialog}
      </div>
    );
  }

  if (teams.length === 1) {
    return (
      <div className="flex items-center justify-between gap-2 px-3 pb-3" data-testid="team-switcher">
        <span className="truncate text-sm font-medium">{shownName}</span>
        <Tooltip content="Create another team">
          <Button variant="ghost" size="iconSm" aria-label="Create another team" onClick={() => setCreating(true)}>
            <Plus className="h-4 w-4" aria-hidden />
          </Button>
        </Tooltip>
        {dialog}
      </div>
    );
  }

  return (
    <div className="pb-3" data-testid="team-switcher">
      <Popover open={listOpen} onOpenChange={setListOpen}>
        <PopoverTrigger asChild>
          <Button variant="outline" size="sm" className="w-full justify-between">
            <span className="truncate">{shownName}</span>
            <ChevronsUpDown className="h-3.5 w-3.5" aria-hidden />
          </Button>
        </PopoverTrigger>
        <PopoverContent align="start" className="w-60 p-2">
          <p className="px-2 pb-1 text-xs font-medium text-muted">Your teams</p>
          <ul className="flex flex-col">
            {teams.map((team) => (
              <li key={team.id}>
                <button
                  type="button"
                  className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-surface-raised"
                  onClick={() => {
                    setActive(team.id);
                    setListOpen(false);
                  }}
                >
                  <span className="min-w-0 flex-1 truncate">{team.name}</span>
                  <span className="text-xs text-muted">{team.my_role}</span>
                  <Check className={team.id === activeId ? "h-3.5 w-3.5" : "h-3.5 w-3.5 invisible"} aria-hidden />
                </button>
              </li>
            ))}
          </ul>
          <Button
            variant="ghost"
            size="sm"
            className="mt-1 w-full justify-start"
            onClick={() => {
              setListOpen(false);
              setCreating(true);
            }}
          >
            <Plus className="h-3.5 w-3.5" aria-hidden />
            Create / join team
          </Button>
        </PopoverContent>
      </Popover>
      {dialog}
    </div>
  );
}
