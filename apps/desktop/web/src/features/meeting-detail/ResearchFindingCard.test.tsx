import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ResearchFindingCard } from "./ResearchPanel";
import type { ResearchFinding } from "./research";

afterEach(cleanup);

const answered = (citations: unknown): ResearchFinding => ({
  id: "f1", meeting_id: "m", question: "Pricing?", source: "custom", depth: "quick", state: "done", answer: "Yes.",
  error_message: null, citations, web_search_count: 1, billed_cents: 0.4, created_at: "2026-12-16T10:00:00Z",
});

describe("research finding card", () => {
  it("links only web citations and shows counts and cost", () => {
    render(
      <ResearchFindingCard
        finding={answered([
          { url: "https://example.com/a", title: "Good source", cited_text: "quoted" },
          { url: "javascript:alert(1)", title: "Bad source", cited_text: "" },
          { title: "No url" },
        ])}
      />,
    );
    expect(screen.getByText("Good source").closest("a")?.getAttribute("href")).toBe("https://example.com/a");
    expect(screen.getByText("Bad source").closest("a")).toBeNull();
    expect(screen.queryByText("No url")).toBeNull();
    expect(screen.getByText("· 1 search")).toBeTruthy();
    expect(screen.getByText("· 2 sources")).toBeTruthy();
    expect(screen.getByText("· <1¢")).toBeTruthy();
    expect(screen.getByText('"quoted"')).toBeTruthy();
  });

  it("shows a failed finding with its reason", () => {
    render(<ResearchFindingCard finding={{ ...answered([]), state: "failed", error_message: null }} />);
    expect(screen.getByText(/Research failed: unknown error/)).toBeTruthy();
  });
});
