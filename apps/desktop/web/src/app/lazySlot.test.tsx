// A lazily loaded slot keeps the props of the component it loads: a place whose props no
// longer fit fails the type check (each `@ts-expect-error` below fails it when the error it
// expects goes away), and the slot renders the named export once its chunk is in.
import { render, screen } from "@testing-library/react";
import { Suspense, type ComponentType } from "react";
import { describe, expect, it } from "vitest";
import { lazySlot } from "./layoutSlots";

const panels = async () => ({
  Panel: ({ meetingId, summaryReady }: { meetingId: string; summaryReady: boolean }) => (
    <p>
      {meetingId} {summaryReady ? "ready" : "waiting"}
    </p>
  ),
});

const Panel = lazySlot(panels, "Panel");

describe("a lazily loaded slot", () => {
  it("renders the named export with the props its place gives", async () => {
    render(
      <Suspense fallback={null}>
        <Panel meetingId="m1" summaryReady />
      </Suspense>,
    );
    expect(await screen.findByText("m1 ready")).toBeTruthy();
  });

  it("keeps the loaded component's props for the type check", () => {
    // @ts-expect-error a prop the panel does not have (it was renamed)
    const renamed = <Panel meetingId="m1" ready />;
    // @ts-expect-error a place that hands props the panel does not take
    const place: ComponentType<{ meetingId: string; ready: boolean }> = Panel;
    // @ts-expect-error an export the feature does not have
    const missing = lazySlot(panels, "Missing");
    // A feature's real panel: the review page's documents take `summaryReady`, not `ready`.
    const Documents = lazySlot(() => import("../features/document-fill"), "MeetingDocumentsPanel");
    // @ts-expect-error the documents panel has no `ready`
    const documents = <Documents meetingId="m1" ready />;
    expect([renamed, place, missing, documents]).toHaveLength(4);
  });
});
