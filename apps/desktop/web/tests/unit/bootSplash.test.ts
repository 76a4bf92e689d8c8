import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SPLASH_IMAGE_WAIT_MS, splashPainted } from "../../src/app/startup/bootSplash";

// The static splash in the page; its image has not loaded yet.
function showSplash(style = ""): HTMLImageElement {
  document.head.innerHTML = `<style>${style}</style>`;
  document.body.innerHTML = '<div id="root"><div id="boot-splash"><img src="/velmor_mark.png" /></div></div>';
  const image = document.querySelector("img")!;
  Object.defineProperty(image, "complete", { value: false });
  return image;
}

function settledState(promise: Promise<void>): () => boolean {
  let settled = false;
  void promise.then(() => (settled = true));
  return () => settled;
}

describe("starting the interface after the splash is painted", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "requestAnimationFrame"] });
  });
  afterEach(() => {
    vi.useRealTimers();
    document.head.innerHTML = "";
    document.body.innerHTML = "";
  });

  it("waits for the splash's image, then for a painted frame", async () => {
    const image = showSplash();
    const settled = settledState(splashPainted());
    await vi.advanceTimersByTimeAsync(50);
    expect(settled()).toBe(false);
    image.dispatchEvent(new Event("load"));
    await vi.advanceTimersByTimeAsync(40);
    expect(settled()).toBe(true);
  });

  it("does not wait longer than its limit for an image that never settles", async () => {
    showSplash();
    const settled = settledState(splashPainted());
    await vi.advanceTimersByTimeAsync(SPLASH_IMAGE_WAIT_MS - 1);
    expect(settled()).toBe(false);
    await vi.advanceTimersByTimeAsync(40);
    expect(settled()).toBe(true);
  });

  it.each([
    ["a page without the splash", () => {}],
    ["a window whose styles hide it", () => showSplash("#boot-splash { display: none }")],
  ])("starts at once in %s", async (_case, arrange) => {
    arrange();
    const settled = settledState(splashPainted());
    await vi.advanceTimersByTimeAsync(0);
    expect(settled()).toBe(true);
  });
});
