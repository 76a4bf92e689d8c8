import { configure } from "@testing-library/react";
import { vi } from "vitest";

// Page tests wait for rows from a real stand-in over loopback. On a loaded machine a
// second is a measure of the machine, not of the code; a missing element still fails.
configure({ asyncUtilTimeout: 5_000 });

// The same for `vi.waitFor`, whose own default is one second: a wait that names its
// time keeps it.
const waitForWithin = vi.waitFor;
vi.waitFor = ((callback, options) =>
  waitForWithin(callback, typeof options === "number" ? options : { timeout: 5_000, ...options })) as typeof vi.waitFor;
