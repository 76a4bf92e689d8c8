// The shapes of the team-workspace area, as the backend answers them.

export type WorkspaceRole = "owner" | "admin" | "member";
export type MeetingVisibility = "private" | "workspace";
export type Lens = "me" | "team";

export interface Workspace {
  id: string;
  name: string;
  owner_id: string;
  /** The signed-in user's role in it. */
  my_role: WorkspaceRole | string;
  created_at?: string | null;
  default_meeting_visibility?: MeetingVisibility | null;
  allow_member_invites?: boolean | null;
}

export interface RosterMember {
  user_id: string;
  role: WorkspaceRole | string;
  joined_at: string | null;
  /** The full name trimmed, else the e-mail, else "Member". */
  name: string;
  /** The e-mail, else "". */
  email: string;
}

export interface PendingInvite {
  id: string;
  email: string;
  role: WorkspaceRole | string;
  expires_at: string | null;
  created_at: string | null;
  token: string;
}

export interface MemberActivity {
  user_id: string;
  name: string;
  role: string;
  last_active: string | null;
  meetings: number;
}

export interface RecentTeamMeeting {
  id: string;
  title: string | null;
  owner_name: string | null;
  visibility: string | null;
  created_at: string;
}

/** The backend's dashboard figures of one workspace, used as they come. */
export interface ManagerOverview {
  members: number;
  meetings_this_week: number;
  meetings_total: number;
  meetings_shared: number;
  meetings_private: number;
  action_items_open: number;
  action_items_overdue: number;
  by_member: MemberActivity[];
  recent: RecentTeamMeeting[];
}

export interface InviteCreated {
  email_sent?: boolean;
  [field: string]: unknown;
}

export interface InviteAccepted {
  workspace_name?: string | null;
  already_member?: boolean;
  role?: string | null;
}
