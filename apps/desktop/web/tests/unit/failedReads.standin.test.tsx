// Every page of the route table with every backend read failing in the stand-in: each one
// shows a failure (with its reason, and a way to read again), never its empty state. The
// table is read from the route table itself, so a new route without a row here fails.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Children, isValidElement, type ReactNode } from "react";
import { MemoryRouter, Navigate } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { BackendStandIn, Seed } from "../../../../local-backend/src";
import { useAppWithOpenGates } from "./standin";

const ADA = { id: "0b7f4a4e-9a77-4a0f-8d5e-00000000a0d1", email: "ada@example.com", password: "correct horse battery" };
const MEETING_ID = "0b7f4a4e-9a77-4a0f-8d5e-0000000000e1";
const DOWN = { status: 500, code: "XX000", message: "the database is down" };
const MEETING = {
  id: MEETING_ID,
  owner_id: ADA.id,
  title: "Pricing sync",
  kind: "meeting",
  created_at: "2026-12-16T09:00:00Z",
  metadata: {},
};
/** The meeting reads, so that its page shows; its panels' reads fail. */
const meetingIn = (status: string): Partial<Row> => ({ working: ["meetings"], tables: { meetings: [{ ...MEETING, status }] } });

/** What one route shows when every read fails. */
interface Row {
  /** The route (the row's key without what follows a space, e.g. "/meeting/:id (review)"). */
  route?: string;
  /** The address opened (the route's path with its parameters filled). */
  open?: string;
  /** A tab of the page to open first (its label). */
  tab?: string;
  /** The page's empty-state texts: none may show. */
  empty: string[];
  /** The failures the page shows, where it shows several (its panels' among the page's). */
  failure?: string | string[];
  /** A page that reads nothing from the backend: nothing to fail. */
  readsNothing?: true;
  /** Tables whose reads still work (the meeting itself, for its panels). */
  working?: string[];
  /** Rows those tables hold. */
  tables?: Seed["tables"];
}

const rows: Record<string, Row> = {
  // The phone factor reads; the authenticators (the user read) do not.
  "/mfa/challenge": {
    working: ["mfa_phone_factors"],
    empty: ["No verification method is set up on this account.", "Loading your verification methods…"],
  },
  "/": {
    failure: ["Couldn't load your calendar", "Couldn't load your action items", "Couldn't load your recordings"],
    empty: ["No calendar connected yet", "No open action items", "No recordings yet"],
  },
  "/tasks": { empty: ["No tasks yet"] },
  "/meetings": { empty: ["No meetings yet"] },
  "/calendar": { empty: ["Nothing scheduled"] },
  "/documents": { empty: ["No documents yet"] },
  "/documents/:id": { open: "/documents/d1", empty: ["Document not found."] },
  "/insights": { empty: ["No insights yet"] },
  "/extend": { failure: "Couldn't load your connected services", empty: [] },
  "/workspace": { empty: ["Start a workspace", "Create a workspace"] },
  "/workspace/people": { empty: ["No workspace yet"] },
  "/workspace/settings": { empty: ["No workspace yet"] },
  "/invite/:token": { open: "/invite/tok-1", empty: [] },
  "/notifications": { empty: ["No notifications yet", "You're all caught up"] },
  "/shared": { empty: ["Nothing shared yet", "Nothing's been shared with you yet."] },
  "/shared/:id": { open: "/shared/s1", empty: ["This share doesn't exist"] },
  "/meeting/:id": { open: `/meeting/${MEETING_ID}`, empty: ["Couldn't open this meeting", "It may have been deleted"] },
  "/meeting/:id/transcript": { open: `/meeting/${MEETING_ID}/transcript`, empty: ["No transcript"] },
  "/knowledge (you)": { empty: ["Nothing yet. Run a meeting or upload a document"] },
  // Pages whose only backend call is the user's own action (sign-in, a mail, a new
  // password, an enrolment), or that show what their address or the shell hands them.
  "/sign-in": { empty: [], readsNothing: true },
  "/sign-up": { empty: [], readsNothing: true },
  "/forgot-password": { empty: [], readsNothing: true },
  "/sso": { empty: [], readsNothing: true },
  "/verify-email": { empty: [], readsNothing: true },
  "/reset-password": { empty: [], readsNothing: true },
  "/auth/link": { empty: [], readsNothing: true },
  "/invite": { empty: [], readsNothing: true },
  "/legal-acceptance": { empty: [], readsNothing: true },
  "/mfa/setup": { empty: [], readsNothing: true },
  "/polls/:id": { empty: [], readsNothing: true },
  "/floating-pill": { empty: [], readsNothing: true },
  "/meeting-banner": { empty: [], readsNothing: true },
  // Its first step reads nothing; the tools step's read is tested with that step.
  "/onboarding": { empty: [], readsNothing: true },
  "/meeting/:id (review)": {
    open: `/meeting/${MEETING_ID}`,
    ...meetingIn("completed"),
    failure: "Couldn't load documents",
    empty: ["No documents attached. Use Add document to attach a form or contract"],
  },
  "/meeting/:id (live)": {
    open: `/meeting/${MEETING_ID}`,
    ...meetingIn("recording"),
    failure: "Couldn't load documents",
    empty: ["Attach a form or contract — its fields show up here"],
  },
  "/copilot-popout": {
    open: `/copilot-popout?meeting_id=${MEETING_ID}`,
    ...meetingIn("recording"),
    failure: "Couldn't load documents",
    empty: ["Attach a form or contract — its fields show up here"],
  },
  "/profile-context": { empty: ["Nothing yet. Run a meeting or upload a document"] },
  "/profile-context/review": { empty: ["Nothing to review"] },
  "/settings (profile)": { route: "/settings", empty: ["0 confirmed"] },
  "/settings (integrations)": {
    tab: "Integrations",
    failure: "Couldn't load email sync",
    empty: ["Connect Gmail or Outlook above to enable email sync.", "Not connected"],
  },
  "/relationships": { failure: "Couldn't load the brain", empty: ["No people yet"] },
  "/entity/:id": { open: "/entity/e1", failure: "Couldn't load the brain", empty: ["Not found"] },
  "/knowledge": { tab: "Your world", failure: "Couldn't load the brain", empty: ["Nothing learned yet"] },
  "/settings (privacy)": { tab: "Privacy & security", working: ["mfa_phone_factors"], empty: ["No methods set up yet."] },
};

const routeOf = (key: string, row: Row) => row.route ?? key.split(" ")[0];

/** Every path of the route table that shows a page (redirects left out). */
function routePaths(node: ReactNode, parent = ""): string[] {
  const paths: string[] = [];
  Children.forEach(node, (child) => {
    if (!isValidElement(child)) return;
    const props = child.props as { path?: string; index?: boolean; element?: ReactNode; children?: ReactNode };
    const path = props.path ? `${parent}/${props.path}` : parent;
    // A layout route or a fragment: its routes; a redirect: no page; else the page's path.
    if (props.children) paths.push(...routePaths(props.children, path));
    else if (isValidElement(props.element) && props.element.type === Navigate) return;
    else if (props.path || props.index) paths.push(path || "/");
  });
  return paths;
}

let standIn: BackendStandIn;
let client: typeof import("../../src/backend/client").BackendClient;
let app: typeof import("../../src/app/AppRoot");
let routes: typeof import("../../src/app/routes");

function seed(row: Row) {
  const working = Object.fromEntries((row.working ?? []).map((table) => [table, { ...DOWN, methods: [] }]));
  standIn.reset({
    anyTable: true,
    users: [ADA],
    auth: { skipSecondStep: true },
    tables: row.tables ?? {},
    tableFailures: { "*": { ...DOWN, methods: ["GET"] }, ...working },
    authFailures: { "GET /user": { status: 500, code: "unexpected_failure", message: "the user store is down" } },
  });
}

beforeAll(async () => {
  // jsdom lays nothing out; pages that scroll a list into view call this.
  Element.prototype.scrollTo = () => {};
  ({ standIn, client, app } = await useAppWithOpenGates());
  routes = await import("../../src/app/routes");
}, 60_000);

afterEach(cleanup);

/** The page's own part of the window: a framed page's main column, else the whole. */
function pageRegion(): HTMLElement {
  return document.querySelector("main") ?? document.body;
}

/**
 * A failure the page shows itself (the toasts beside it do not count), with `text` when
 * given, and a way to read again.
 */
function pageFailure(text?: string): HTMLElement | undefined {
  return [...pageRegion().querySelectorAll<HTMLElement>('[role="alert"]')].find(
    (alert) =>
      !alert.hasAttribute("data-variant") &&
      (!text || (alert.textContent ?? "").includes(text)) &&
      alert.querySelector("button, a") !== null,
  );
}

describe("every page with its reads failing", { timeout: 60_000 }, () => {
  it("has a row for every route", () => {
    const covered = new Set(Object.entries(rows).map(([key, row]) => routeOf(key, row)));
    expect(routePaths(routes.appRoutes).filter((path) => !covered.has(path))).toEqual([]);
  });

  it.each(Object.entries(rows).filter(([, row]) => !row.readsNothing))("%s shows a failure, not its empty state", async (path, row) => {
    seed(row);
    await client.auth.signOut();
    const signedIn = await client.auth.signInWithPassword({ email: ADA.email, password: ADA.password });
    expect(signedIn.error).toBeNull();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    render(
      <MemoryRouter initialEntries={[row.open ?? routeOf(path, row)]}>
        <app.AppRoot />
      </MemoryRouter>,
    );
    if (row.tab) {
      const tab = await screen.findByRole("tab", { name: row.tab, hidden: true }, { timeout: 15_000 });
      await act(async () => fireEvent.mouseDown(tab));
    }
    const failures = row.failure === undefined ? [undefined] : [row.failure].flat();
    await waitFor(() => expect(failures.filter((text) => !pageFailure(text))).toEqual([]), { timeout: 15_000 });
    const shown = pageRegion().textContent ?? "";
    for (const text of row.empty) expect(shown).not.toContain(text);
  });
});
