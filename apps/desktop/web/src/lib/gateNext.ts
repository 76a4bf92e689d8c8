// A gate that sends the user to one of its pages (the second step, the legal acceptance)
// keeps the page that was asked for, so that the user lands there once through: an
// invitation opened before signing in is still shown after the second step.
import { useSearchParams } from "react-router";
import { safeNextPath } from "./safeNextPath";

/** `gatePage` with the asked page as its `next`, where there is one besides the home page. */
export function gatePagePath(gatePage: string, asked: { pathname: string; search?: string; hash?: string }): string {
  const target = `${asked.pathname}${asked.search ?? ""}${asked.hash ?? ""}`;
  if (safeNextPath(target) === "/") return gatePage;
  return `${gatePage}?next=${encodeURIComponent(target)}`;
}

/** Where a gate's page continues once passed: its `next` when an in-app path, else home. */
export function useGateNext(): string {
  const [params] = useSearchParams();
  return safeNextPath(params.get("next"));
}
