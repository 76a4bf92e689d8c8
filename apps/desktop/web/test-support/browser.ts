// Debian's Chromium driven by playwright-core, headless and kept off the network, plus a
// stand-in for the desktop shell's injected internals object.
import { chromium, type Browser, type Page } from "playwright-core";

export const CHROMIUM_PATH = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

/** Each launch gets a fresh temporary profile of its own (Playwright's --user-data-dir). */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    timeout: 60_000,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/** What the fake shell answers to a command: a value, or an error string. */
export type FakeAnswer = { value: unknown } | { error: string };

export interface FakeShellOptions {
  label: string;
  answers?: Record<string, FakeAnswer>;
}

interface FakeShellState {
  calls: { command: string; args: unknown }[];
  listeners: Record<string, ((payload: unknown) => void)[]>;
  dispatch: (event: string, payload: unknown) => void;
}

declare global {
  interface Window {
    __fakeShell?: FakeShellState;
  }
}

/**
 * Makes every page of `page` look like a window of the desktop shell: the internals object
 * with the given label, answering commands from `answers` (anything else is refused as the
 * shell refuses a command it does not know) and routing events between the page's listeners.
 */
export async function installFakeShell(page: Page, options: FakeShellOptions): Promise<void> {
  await page.addInitScript(({ label, answers }) => {
    const state: FakeShellState = {
      calls: [],
      listeners: {},
      dispatch(event, payload) {
        for (const handler of [...(state.listeners[event] ?? [])]) handler(payload);
      },
    };
    window.__fakeShell = state;
    window.__VELMOR_INTERNALS__ = {
      label,
      async invoke(command, args) {
        state.calls.push({ command, args: args ?? null });
        const answer = answers[command];
        if (!answer) throw `Command ${command} not allowed by ACL`;
        if ("error" in answer) throw answer.error;
        return answer.value;
      },
      listen(event, handler) {
        (state.listeners[event] ??= []).push(handler);
        return () => {
          state.listeners[event] = (state.listeners[event] ?? []).filter((h) => h !== handler);
        };
      },
      async emit(event, payload) {
        state.dispatch(event, payload);
      },
    };
  }, { label: options.label, answers: options.answers ?? {} });
}

/** Sends an event from the "native side" to the page's listeners. */
export async function emitToPage(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(([name, body]) => window.__fakeShell?.dispatch(name as string, body), [event, payload] as const);
}

/** The commands the page invoked so far. */
export function shellCalls(page: Page): Promise<{ command: string; args: unknown }[]> {
  return page.evaluate(() => window.__fakeShell?.calls ?? []);
}

/**
 * Collects what must never happen in a page: uncaught errors and security-policy
 * violations. Tests assert the list is empty at the end.
 */
export function watchPageFaults(page: Page): string[] {
  const faults: string[] = [];
  page.on("pageerror", (error) => faults.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error" && /Content Security Policy|Refused to/i.test(message.text())) {
      faults.push(`policy: ${message.text()}`);
    }
  });
  return faults;
}
