// The dashboard, with the knowledge area's note of what it learned about the user on top
// (loaded in its own chunk, so the dashboard never waits for it).
import { Suspense } from "react";
import { HomePage } from "../features/home";
import { lazySlot } from "./layoutSlots";

const Banner = lazySlot(() => import("../features/knowledge"), "PendingFactsBanner");

function PendingFactsBanner() {
  return (
    <Suspense fallback={null}>
      <Banner />
    </Suspense>
  );
}

export function HomeRoute() {
  return <HomePage PendingFactsBanner={PendingFactsBanner} />;
}
