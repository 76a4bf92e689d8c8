export interface PageHeader {
  title: string;
  subtitle?: string;
}

/** Header title and subtitle by exact path. */
export const pageHeaders: Record<string, PageHeader> = {
  "/": { title: "Good afternoon", subtitle: "Here's what today looks like." },
  "/tasks": { title: "Tasks", subtitle: "Everything on your plate · add, filter, and check off" },
  "/meetings": { title: "Meetings", subtitle: "Every recording, summary, and upcoming call" },
  "/relationships": {
    title: "Relationships",
    subtitle: "People and accounts, auto-built from your meetings, documents, and email",
  },
  "/extend": { title: "Apps & Skills", subtitle: "AI skills, your own apps, and the services you connect" },
  "/documents": { title: "Documents", subtitle: "Fillable PDFs and .docx · data extracted and shared across Velmor" },
  "/profile-context": { title: "Your context", subtitle: "Your business profile + facts Velmor has confirmed about you" },
  "/profile-context/review": { title: "Your context", subtitle: "Review what Velmor picked up about you" },
  "/calendar": { title: "Calendar", subtitle: "Your meetings and recorded sessions" },
  "/notifications": { title: "Notifications", subtitle: "Everything Velmor wants to tell you" },
  "/workspace": { title: "Workspace", subtitle: "Team members, policies, and audit trail" },
  "/settings": { title: "Settings", subtitle: "Account, integrations, and privacy" },
};

export function pageHeaderFor(path: string): PageHeader {
  return pageHeaders[path] ?? { title: "Velmor" };
}
