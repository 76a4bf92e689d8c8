// The backend a test stores for the page is honoured only under a WebDriver and only on
// loopback; anything else leaves the build's settings in force.
import { afterEach, describe, expect, it } from "vitest";
import { backendAnonKey, backendUrl, TEST_BACKEND_KEY } from "../../src/backend/settings";

function driven(webdriver: boolean): void {
  Object.defineProperty(navigator, "webdriver", { configurable: true, get: () => webdriver });
}

afterEach(() => {
  driven(false);
  localStorage.clear();
});

describe("test backend override", () => {
  const BUILT = ["http://127.0.0.1:9", "unit-test-key"];
  it.each([
    { name: "a loopback stand-in under WebDriver", webdriver: true, stored: { url: "http://127.0.0.1:4321/", anonKey: "k" }, expected: ["http://127.0.0.1:4321", "k"] },
    { name: "localhost under WebDriver", webdriver: true, stored: { url: "http://localhost:4321", anonKey: "k" }, expected: ["http://localhost:4321", "k"] },
    { name: "no WebDriver", webdriver: false, stored: { url: "http://127.0.0.1:4321", anonKey: "k" }, expected: BUILT },
    { name: "a remote host", webdriver: true, stored: { url: "https://evil.example", anonKey: "k" }, expected: BUILT },
    { name: "a look-alike host", webdriver: true, stored: { url: "http://127.0.0.1.evil.example", anonKey: "k" }, expected: BUILT },
    { name: "no key", webdriver: true, stored: { url: "http://127.0.0.1:4321" }, expected: BUILT },
    { name: "unreadable text", webdriver: true, stored: "{not json", expected: BUILT },
  ])("$name", ({ webdriver, stored, expected }) => {
    driven(webdriver);
    localStorage.setItem(TEST_BACKEND_KEY, typeof stored === "string" ? stored : JSON.stringify(stored));
    expect([backendUrl(), backendAnonKey()]).toEqual(expected);
  });
});
