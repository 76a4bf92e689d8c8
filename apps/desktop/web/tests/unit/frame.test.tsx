// The frame other areas plug into: the route table with its gates and lazy pages, the
// layout's slots, the per-user lifecycle and the root's toasts.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Navigate, Outlet, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppLayout } from "../../src/features/layout";
import { useAuthStore } from "../../src/stores/authStore";
import { CommandList } from "../../src/ui";
import { countEverySessionPastTheGates } from "./openGates";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function ShowPath() {
  return <p data-testid="path">{useLocation().pathname + useLocation().search}</p>;
}

/**
 * A fresh copy of the interface's modules: the route table reads the page slots when it
 * loads, so a test fills them before rendering.
 */
async function freshApp() {
  vi.resetModules();
  const modules = {
    ...(await import("../../src/app/pages")),
    ...(await import("../../src/app/lazyPage")),
    ...(await import("../../src/stores/authStore")),
    ...(await import("../../src/stores/toastStore")),
  };
  // The signed-in frame's chunk, loaded afresh too: an earlier test's copy would render its
  // own router's outlet, which sees none of this render's routes.
  await import("../../src/app/signedInFrame");
  modules.useAuthStore.setState({ isInitialized: true, user: { id: "u1" } as never, profile: null, init: async () => {} });
  // The frame is tested here, not the gates: both let everyone through.
  modules.gates.twoStep = Outlet;
  modules.gates.legal = Outlet;
  return {
    ...modules,
    async render(path: string) {
      const { AppRoot } = await import("../../src/app/AppRoot");
      render(
        <MemoryRouter initialEntries={[path]}>
          <AppRoot />
          <ShowPath />
        </MemoryRouter>,
      );
    },
  };
}

// Fresh module graphs take a while to load when the whole suite runs at once.
describe("the route table", { timeout: 30_000 }, () => {
  it.each([
    ["/people", "/relationships"],
    ["/brain", "/insights"],
    ["/accounts", "/relationships?tab=accounts"],
    ["/index.html", "/"],
  ])("sends %s on to %s", async (from, to) => {
    await (await freshApp()).render(from);
    // The redirects inside the signed-in frame follow once its chunk has loaded.
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe(to), { timeout: 10_000 });
  });

  it("shows a page plugged in lazily, inside the frame", async () => {
    const app = await freshApp();
    app.pages.tasks = app.lazyPage(async () => ({ TasksPage: () => <h2>All my tasks</h2> }), "TasksPage");
    await app.render("/tasks");
    // The frame loads in a chunk of its own, by when a first-run greeting of the frame may
    // already cover the page (which hides it from the accessibility tree, not from view).
    expect(await screen.findByRole("heading", { name: "All my tasks", hidden: true }, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Tasks", hidden: true })).toBeTruthy(); // the page header
  });

  it("puts the two-step gate before the legal gate, and neither before the gates' own pages", async () => {
    const app = await freshApp();
    const passed: string[] = [];
    app.gates.twoStep = () => {
      passed.push("two-step");
      return useLocation().pathname === "/settings" ? <Navigate to="/mfa/challenge" replace /> : <Outlet />;
    };
    app.gates.legal = () => {
      passed.push("legal");
      return <Outlet />;
    };
    app.pages.mfaChallenge = () => <h2>Enter your code</h2>;
    await app.render("/settings");
    expect(await screen.findByRole("heading", { name: "Enter your code" }, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByTestId("path").textContent).toBe("/mfa/challenge");
    expect(new Set(passed)).toEqual(new Set(["two-step"]));
  });

  it("shows toasts on pages outside the frame too", async () => {
    const app = await freshApp();
    app.useAuthStore.setState({ user: null });
    await app.render("/sign-in");
    act(() => void app.Toasts.error("Couldn't finish sign-in", "expired"));
    expect(screen.getAllByRole("alert").map((alert) => alert.textContent)).toEqual(["Couldn't finish sign-inexpired"]);
  });
});

// The overlays the frame gives every page; the pages outside it keep them.
const OVERLAYS = ["AskDrawer", "AgentCommandDialog", "EmailComposer", "NewRecordingLauncher", "ActiveRecordingChip"] as const;

describe("the routes outside the frame", { timeout: 30_000 }, () => {
  it.each([
    ["/meeting/m1", "a meeting page", false],
    ["/meeting/m1/transcript", "a transcript page", false],
    ["/tasks", "the tasks page", true],
  ])("%s shows %s with each overlay of the frame once (sidebar: %s)", async (path, page, framed) => {
    const app = await freshApp();
    const stub = (text: string) => app.lazyPage(async () => ({ Page: () => <h2>{text}</h2> }), "Page");
    app.pages.meeting = stub("a meeting page");
    app.pages.meetingTranscript = stub("a transcript page");
    app.pages.tasks = stub("the tasks page");
    const { layoutSlots } = await import("../../src/app/layoutSlots");
    for (const name of OVERLAYS) layoutSlots[name] = () => <p>overlay {name}</p>;
    layoutSlots.BetaWelcomeDialog = () => null;
    await app.render(path);
    expect(await screen.findByRole("heading", { name: page, hidden: true }, { timeout: 10_000 })).toBeTruthy();
    for (const name of OVERLAYS) expect(await screen.findAllByText(`overlay ${name}`)).toHaveLength(1);
    expect(screen.queryAllByRole("navigation", { hidden: true }).length > 0).toBe(framed);
  });
});

describe("the layout's slots", () => {
  // The frame alone: the places a test leaves out stay empty.
  function renderLayout(path: string, slots: Partial<Parameters<typeof AppLayout>[0]["slots"]>) {
    useAuthStore.setState({ user: { id: "u1", email: "a@example.com" } as never, profile: null });
    render(
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route element={<AppLayout slots={slots as Parameters<typeof AppLayout>[0]["slots"]} />}>
            <Route path="*" element={<p>page</p>} />
          </Route>
        </Routes>
      </MemoryRouter>,
    );
  }

  it("renders each filled slot, hands the feedback widget the path and title, and survives a broken one", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderLayout("/tasks?filter=open", {
      AskDrawer: () => <p>ask drawer</p>,
      FeedbackWidget: ({ path, title }) => <p>feedback on {`${path} · ${title}`}</p>,
      EmailComposer: () => {
        throw new Error("composer broke");
      },
      SharedBadge: () => <span>3</span>,
    });
    expect(screen.getByText("ask drawer")).toBeTruthy();
    expect(screen.getByText("feedback on /tasks?filter=open · Tasks")).toBeTruthy();
    expect(screen.getByRole("link", { name: /^Shared with me\s*3$/ })).toBeTruthy();
    expect(screen.getByText("page")).toBeTruthy();
  });

  it("shows a sign-out under way on its control, which takes no second click meanwhile", async () => {
    const signOut = useAuthStore.getState().signOut;
    let answer: (signedOut: boolean) => void = () => {};
    const asked = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    useAuthStore.setState({ signOut: asked });
    try {
      renderLayout("/", {});
      fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
      const control = await screen.findByRole("button", { name: "Signing out…" });
      expect((control as HTMLButtonElement).disabled).toBe(true);
      fireEvent.click(control);
      expect(asked).toHaveBeenCalledTimes(1);
      await act(async () => answer(false)); // the user chose to stay signed in
      expect((screen.getByRole("button", { name: "Sign out" }) as HTMLButtonElement).disabled).toBe(false);
    } finally {
      useAuthStore.setState({ signOut });
    }
  });
});

describe("the per-user lifecycle", () => {
  it("clears every store and starts afresh for each user, ending the previous user's work, from the first sign-in on", async () => {
    vi.resetModules();
    const { userScopedWork } = await import("../../src/app/lifecycle");
    const { useUserLifecycle } = await import("../../src/app/startup/useUserLifecycle");
    const auth = (await import("../../src/stores/authStore")).useAuthStore;
    await countEverySessionPastTheGates();
    const log: string[] = [];
    userScopedWork.push(
      async () => ({
        clear: () => log.push("tasks:clear"),
        start: (userId) => {
          log.push(`tasks:start:${userId}`);
          return () => log.push(`tasks:stop:${userId}`);
        },
      }),
      async () => {
        throw new Error("this feature failed to load");
      },
      async () => ({ start: async (userId) => void log.push(`probe:${userId}`) }),
    );
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Lifecycle() {
      useUserLifecycle();
      return null;
    }
    auth.setState({ isInitialized: false, user: null });
    render(
      <MemoryRouter>
        <Lifecycle />
      </MemoryRouter>,
    );
    const settle = () => act(async () => await new Promise((resolve) => setTimeout(resolve, 0)));
    const step = async (state: Partial<ReturnType<typeof auth.getState>>) => {
      log.length = 0;
      act(() => auth.setState(state));
      await settle();
      return [...log];
    };
    // Signed out since the page loaded: every store holds its empty start; no area loads.
    expect(await step({ isInitialized: true })).toEqual([]);
    expect(await step({ user: { id: "ada" } as never })).toEqual([
      "tasks:clear",
      "tasks:start:ada",
      "probe:ada",
    ]);
    expect(await step({ user: { id: "bob" } as never })).toEqual([
      "tasks:stop:ada",
      "tasks:clear",
      "tasks:start:bob",
      "probe:bob",
    ]);
    expect(await step({ user: null })).toEqual(["tasks:stop:bob", "tasks:clear"]);
  });

  it("starts for a session only once it passed both gates, and ends the work when a gate closes again", async () => {
    vi.resetModules();
    const { userScopedWork } = await import("../../src/app/lifecycle");
    const { useUserLifecycle } = await import("../../src/app/startup/useUserLifecycle");
    const auth = (await import("../../src/stores/authStore")).useAuthStore;
    const gates = (await import("../../src/stores/accountGates")).useAccountGates;
    const log: string[] = [];
    userScopedWork.push(async () => ({
      clear: () => log.push("tasks:clear"),
      start: (userId) => {
        log.push(`tasks:start:${userId}`);
        return () => log.push(`tasks:stop:${userId}`);
      },
    }));
    function Lifecycle() {
      useUserLifecycle();
      return null;
    }
    auth.setState({ isInitialized: true, user: null });
    render(
      <MemoryRouter>
        <Lifecycle />
      </MemoryRouter>,
    );
    const step = async (change: () => void) => {
      log.length = 0;
      act(change);
      await act(async () => await new Promise((resolve) => setTimeout(resolve, 0)));
      return [...log];
    };
    expect(await step(() => auth.setState({ user: { id: "ada" } as never }))).toEqual([]);
    expect(await step(() => gates.getState().settle("twoStep", "ada", true))).toEqual([]);
    expect(await step(() => gates.getState().settle("legal", "ada", true))).toEqual(["tasks:clear", "tasks:start:ada"]);
    expect(await step(() => gates.getState().settle("twoStep", "ada", false))).toEqual(["tasks:stop:ada", "tasks:clear"]);
  });
});

describe("CommandList", () => {
  it("filters as the user types and runs the highlighted command with the keyboard", () => {
    const ran: string[] = [];
    const item = (id: string, label: string, group: string, keywords?: string[]) => ({
      id,
      label,
      group,
      keywords,
      onSelect: () => ran.push(id),
    });
    render(
      <CommandList
        items={[
          item("tasks", "Go to Tasks", "Pages"),
          item("meetings", "Go to Meetings", "Pages"),
          item("record", "Start recording", "Actions", ["new meeting"]),
        ]}
      />,
    );
    const input = screen.getByRole("combobox");
    fireEvent.change(input, { target: { value: "meeting" } });
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Go to Meetings", "Start recording"]);
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(ran).toEqual(["record", "meetings"]);
    fireEvent.change(input, { target: { value: "zzz" } });
    expect(screen.getByText("No results")).toBeTruthy();
  });
});
