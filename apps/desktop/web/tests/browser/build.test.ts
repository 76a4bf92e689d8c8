// The browser tests run the interface as the application embeds it: the production build,
// whatever mode the test runner itself runs in. A development build of React behaves
// differently (extra renders and checks, an error object kept for every element) and would
// hide what only the shipped build does.
import { describe, expect, it } from "vitest";
import { useBrowser } from "./harness";

const { openPage } = useBrowser();

// Only React's development build creates these errors (one per element, for its owner stacks).
const REACT_DEVELOPMENT_MARKER = "react-stack-top-frame";

describe("the interface under test", () => {
  it("is the production build: no script it loads carries React's development build", async () => {
    const { page } = await openPage("/sign-in");
    await page.getByLabel("Email").waitFor();
    const urls = await page.evaluate(() =>
      performance.getEntriesByType("resource").map((entry) => entry.name).filter((url) => url.endsWith(".js")),
    );
    expect(urls.length).toBeGreaterThan(0);
    const development = [];
    for (const url of urls) if ((await (await fetch(url)).text()).includes(REACT_DEVELOPMENT_MARKER)) development.push(url);
    expect(development).toEqual([]);
  });
});

describe("the first page a signed-out user sees", () => {
  // The windows paint in software (no GPU compositing), where each blurred shadow layer
  // costs tens of milliseconds whenever its box is repainted: the sign-in form's first
  // paint would wait for them.
  it("paints the sign-in page without blurred shadows", async () => {
    const { page } = await openPage("/sign-in");
    await page.getByLabel("Email").waitFor();
    const blurred = await page.evaluate(() =>
      [...document.querySelectorAll("*")].flatMap((element) => {
        const shadow = getComputedStyle(element).boxShadow;
        const layers = shadow === "none" ? [] : shadow.split(/,(?![^(]*\))/);
        const blurs = layers.map((layer) => Number(/(-?[\d.]+)px\s+(-?[\d.]+)px\s+([\d.]+)px/.exec(layer)?.[3] ?? 0));
        const name = `${element.tagName.toLowerCase()}.${element.getAttribute("class")}`;
        return blurs.some((blur) => blur > 0) ? [`${name}: ${shadow}`] : [];
      }),
    );
    expect(blurred).toEqual([]);
  });
});

