// The main window's first frame is the static splash of index.html. The interface's entry
// script takes a few hundred milliseconds to compile and run, and WebKit paints nothing
// while it does; so the script is started only once the splash is on screen.
/** Longest wait for the splash's image: a missing image must not hold the interface back. */
export const SPLASH_IMAGE_WAIT_MS = 150;

function imageSettled(image: HTMLImageElement | null): Promise<void> {
  if (!image || image.complete) return Promise.resolve();
  return new Promise((settled) => {
    const done = () => settled();
    image.addEventListener("load", done, { once: true });
    image.addEventListener("error", done, { once: true });
    setTimeout(done, SPLASH_IMAGE_WAIT_MS);
  });
}

/** After the next frame has been painted: a frame callback runs just before the paint. */
export function nextFramePainted(): Promise<void> {
  return new Promise((painted) => requestAnimationFrame(() => setTimeout(painted, 0)));
}

/**
 * Resolves once the static splash has been painted; at once where it does not show (the
 * companion windows and a plain browser hide it) or is missing.
 */
export async function splashPainted(): Promise<void> {
  const splash = document.getElementById("boot-splash");
  if (!splash || getComputedStyle(splash).display === "none") return;
  await imageSettled(splash.querySelector("img"));
  await nextFramePainted();
}
