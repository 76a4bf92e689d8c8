import { act, cleanup, render, screen } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell } from "./fakeShell";

afterEach(() => {
  cleanup();
  removeFakeShell();
  vi.restoreAllMocks();
});

function ShowPath() {
  return <p data-testid="path">{useLocation().pathname}</p>;
}

/** Mounts the hook in a fresh page (the launch URLs are handled once per page). */
async function mountDeepLinks(launch: () => unknown) {
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  const shell = installFakeShell((command) => (command === "plugin:deep-link|get_current" ? launch() : null));
  const { useDeepLinks } = await import("../../src/features/auth/useDeepLinks");
  function Hook() {
    useDeepLinks();
    return null;
  }
  render(
    <MemoryRouter initialEntries={["/start"]}>
      <Hook />
      <ShowPath />
    </MemoryRouter>,
  );
  const path = () => screen.getByTestId("path").textContent;
  const settle = () => act(async () => await new Promise((resolve) => setTimeout(resolve, 20)));
  await settle();
  return { shell, path, settle, errors };
}

describe("deep links in the running app", () => {
  it("still follow new links when the launch URLs cannot be read", async () => {
    const { shell, path, settle, errors } = await mountDeepLinks(() => Promise.reject("not allowed"));
    expect(errors).toHaveBeenCalledWith("deep-link: failed to read the launch URLs", expect.objectContaining({ message: "not allowed" }));
    act(() => shell.deliver("deep-link://new-url", ["velmor://share/m42"]));
    await settle();
    expect(path()).toBe("/shared/m42");
  });

  it("route each launch URL on its own, in order, and keep listening afterwards", async () => {
    const { shell, path, settle } = await mountDeepLinks(() => ["::not a url::", "https://elsewhere.example/", "velmor://invite/t1"]);
    expect(path()).toBe("/invite/t1");
    act(() => shell.deliver("deep-link://new-url", [42, "velmor://poll/p7"]));
    await settle();
    expect(path()).toBe("/polls/p7");
  });

  it("keep one subscription across changes of page, so that no link handed over meanwhile is dropped", async () => {
    const { shell, path, settle } = await mountDeepLinks(() => []);
    const listen = vi.spyOn(shell, "listen");
    act(() => shell.deliver("deep-link://new-url", ["velmor://invite/t1"]));
    await settle();
    expect(path()).toBe("/invite/t1");
    expect(listen).not.toHaveBeenCalled();
    expect(shell.listenerCount("deep-link://new-url")).toBe(1);
  });

  it("stop listening when the page goes", async () => {
    const { shell } = await mountDeepLinks(() => []);
    expect(shell.listenerCount("deep-link://new-url")).toBe(1);
    cleanup();
    expect(shell.listenerCount("deep-link://new-url")).toBe(0);
  });
});
