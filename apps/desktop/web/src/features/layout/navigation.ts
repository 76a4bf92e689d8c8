export interface NavItem {
  path: string;
  label: string;
  /** Anchor the product tours point at. */
  tourAnchor?: string;
  /** Active only on this exact path, not below it. */
  exact?: boolean;
}

/** The "Me" lens. */
export const personalNav: NavItem[] = [
  { path: "/", label: "Dashboard", tourAnchor: "nav-dashboard", exact: true },
  { path: "/insights", label: "Insights", tourAnchor: "nav-insights" },
  { path: "/knowledge", label: "Knowledge", tourAnchor: "nav-knowledge" },
  { path: "/tasks", label: "Tasks", tourAnchor: "nav-tasks" },
  { path: "/meetings", label: "Meetings", tourAnchor: "nav-meetings" },
  { path: "/relationships", label: "Relationships", tourAnchor: "nav-relationships" },
  { path: "/documents", label: "Documents", tourAnchor: "nav-documents" },
  { path: "/calendar", label: "Calendar", tourAnchor: "nav-calendar" },
  { path: "/shared", label: "Shared with me", tourAnchor: "nav-shared" },
];

/** Under the heading "Admin" of the "Me" lens. */
export const personalAdminNav: NavItem[] = [{ path: "/settings", label: "Settings", tourAnchor: "nav-settings" }];

/** The "Team" lens. */
export const teamNav: NavItem[] = [
  { path: "/workspace", label: "Home", exact: true },
  { path: "/meetings", label: "Meetings" },
  { path: "/knowledge", label: "Knowledge" },
  { path: "/workspace/people", label: "People" },
  { path: "/workspace/settings", label: "Settings" },
];
