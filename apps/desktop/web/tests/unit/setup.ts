import { configure } from "@testing-library/react";

// Page tests wait for rows from a real stand-in over loopback. On a loaded machine a
// second is a measure of the machine, not of the code; a missing element still fails.
configure({ asyncUtilTimeout: 5_000 });
