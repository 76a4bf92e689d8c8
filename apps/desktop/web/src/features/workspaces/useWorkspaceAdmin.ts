// What the people and settings pages work on: the workspace, its roster and, for owners
// and admins, its pending invitations.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { getWorkspaceRoster, listMyWorkspaces, listPendingInvites } from "./workspaceApi";
import { useWorkspaceStore } from "./workspaceStore";
import type { PendingInvite, RosterMember, Workspace } from "./types";

export interface WorkspaceAdmin {
  workspace: Workspace | null;
  members: RosterMember[];
  invites: PendingInvite[];
  loading: boolean;
  loadError: string | null;
  load: () => Promise<void>;
  canManage: boolean;
  isOwner: boolean;
}

/** The active workspace, else the first the user owns, else the first they administer, else the first. */
export function adminWorkspace(workspaces: Workspace[], activeId: string | null): Workspace | null {
  return (
    workspaces.find((workspace) => workspace.id === activeId) ??
    workspaces.find((workspace) => workspace.my_role === "owner") ??
    workspaces.find((workspace) => workspace.my_role === "admin") ??
    workspaces[0] ??
    null
  );
}

export function useWorkspaceAdmin(): WorkspaceAdmin {
  const activeId = useWorkspaceStore((state) => state.activeWorkspaceId);
  const [workspace, setWorkspace] = useState<Workspace | null>(null);
  const [members, setMembers] = useState<RosterMember[]>([]);
  const [invites, setInvites] = useState<PendingInvite[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  // Only the latest load may land: the active workspace can change while one runs.
  const latest = useRef(0);
  // Another workspace became active: the previous one's policy and members go at once, so
  // that a slow read never shows (and lets the user change) them as the new one's.
  const [shownFor, setShownFor] = useState(activeId);
  if (shownFor !== activeId) {
    setShownFor(activeId);
    setWorkspace(null);
    setMembers([]);
    setInvites([]);
    setLoading(true);
  }

  const load = useCallback(async () => {
    const mine = ++latest.current;
    setLoading(true);
    setLoadError(null);
    try {
      const chosen = adminWorkspace(await listMyWorkspaces(), activeId);
      const plainMember = chosen !== null && chosen.my_role !== "owner" && chosen.my_role !== "admin";
      const [roster, pending] = chosen
        ? await Promise.all([getWorkspaceRoster(chosen.id), plainMember ? Promise.resolve([]) : listPendingInvites(chosen.id)])
        : [[], []];
      if (mine !== latest.current) return;
      setWorkspace(chosen);
      setMembers(roster);
      setInvites(pending);
    } catch (error) {
      if (mine === latest.current) setLoadError(errorMessage(error, "Couldn't load your workspace."));
    } finally {
      if (mine === latest.current) setLoading(false);
    }
  }, [activeId]);

  useEffect(() => {
    void load();
  }, [load]);

  const role = workspace?.my_role;
  return {
    workspace,
    members,
    invites,
    loading,
    loadError,
    load,
    canManage: role === "owner" || role === "admin",
    isOwner: role === "owner",
  };
}
