import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppErrorBoundary } from "../../src/app/AppErrorBoundary";
import { RequireAuth } from "../../src/features/auth/RequireAuth";
import type { UserProfile } from "../../src/features/auth/userProfile";
import { setCrashReporter } from "../../src/lib/crashReporting";
import { useAuthStore } from "../../src/stores/authStore";
import { TypeToConfirmDialog } from "../../src/ui";

afterEach(cleanup);

function ShowPath() {
  const location = useLocation();
  return <p data-testid="path">{location.pathname}</p>;
}

function renderGuarded(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="sign-in" element={<ShowPath />} />
        <Route element={<RequireAuth />}>
          <Route path="*" element={<ShowPath />} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

const profile = (onboardingCompletedAt: string | null) => ({ id: "u1", onboardingCompletedAt }) as UserProfile;

describe("RequireAuth", () => {
  beforeEach(() => useAuthStore.setState({ isInitialized: true, user: { id: "u1" } as never, profile: null }));

  it("shows the splash screen until the session is read", () => {
    useAuthStore.setState({ isInitialized: false, user: null });
    renderGuarded("/tasks");
    expect(screen.getByRole("status", { name: "Loading" })).toBeTruthy();
  });

  it("sends a signed-out user to /sign-in", () => {
    useAuthStore.setState({ user: null });
    renderGuarded("/tasks");
    expect(screen.getByTestId("path").textContent).toBe("/sign-in");
  });

  it.each([
    ["/tasks", profile(null), "/onboarding"],
    ["/onboarding", profile(null), "/onboarding"],
    ["/onboarding/step-2", profile(null), "/onboarding/step-2"],
    ["/tasks", profile("2026-01-01T00:00:00Z"), "/tasks"],
    ["/tasks", null, "/tasks"],
  ])("on %s with profile %j ends on %s", (path, current, expected) => {
    useAuthStore.setState({ profile: current });
    renderGuarded(path);
    expect(screen.getByTestId("path").textContent).toBe(expected);
  });
});

describe("AppErrorBoundary", () => {
  it("shows the failure, reports it, and renders again on Try again", () => {
    const reports: unknown[][] = [];
    setCrashReporter({ reportError: (...args) => void reports.push(args), reportToast: () => {} });
    vi.spyOn(console, "error").mockImplementation(() => {});
    let broken = true;
    function Fragile() {
      if (broken) throw new Error("widget exploded");
      return <p>recovered</p>;
    }
    render(
      <AppErrorBoundary>
        <Fragile />
      </AppErrorBoundary>,
    );
    expect(screen.getByText("Something broke")).toBeTruthy();
    expect(screen.getByText("widget exploded")).toBeTruthy();
    expect(reports[0][0]).toBe("renderer.error_boundary");
    expect((reports[0][2] as { component_stack: string }).component_stack.split("\n").length).toBeLessThanOrEqual(8);
    broken = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("recovered")).toBeTruthy();
    setCrashReporter(null);
    vi.restoreAllMocks();
  });
});

describe("TypeToConfirmDialog", () => {
  it("confirms only once the exact word is typed, then clears the input", () => {
    const onConfirm = vi.fn();
    render(
      <TypeToConfirmDialog
        open
        onOpenChange={() => {}}
        title="Delete account"
        description="This cannot be undone."
        confirmWord="DELETE"
        warningBullets={["All meetings go"]}
        onConfirm={onConfirm}
      />,
    );
    const input = screen.getByPlaceholderText("DELETE") as HTMLInputElement;
    const confirm = screen.getByRole("button", { name: "Delete permanently" }) as HTMLButtonElement;
    expect(screen.getByText("All meetings go")).toBeTruthy();
    for (const attempt of ["delete", "DELET", "DELETE!"]) {
      fireEvent.change(input, { target: { value: attempt } });
      expect(confirm.disabled).toBe(true);
    }
    fireEvent.change(input, { target: { value: "  DELETE " } });
    expect(confirm.disabled).toBe(false);
    act(() => void fireEvent.click(confirm));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(input.value).toBe("");
  });
});
