// Pages load in chunks of their own, fetched the first time their route shows, so that the
// first paint of every window carries only the frame.
import { lazy, Suspense, type ComponentType, type ReactNode } from "react";
import { Outlet } from "react-router";
import { PageSkeleton, SplashScreen } from "../ui";

/** A route's page: a component, or null while its feature has none (the route renders nothing). */
export type PageSlot = ComponentType | null;

/**
 * A page loaded on first use from a feature's index:
 *   lazyPage(() => import("../features/tasks"), "TasksPage")
 */
export function lazyPage<M, K extends keyof M>(load: () => Promise<M>, name: K): ComponentType {
  return lazy(async () => ({ default: (await load())[name] as ComponentType }));
}

/** How a page shows while its chunk loads: full-screen pages a splash, framed pages a skeleton. */
export type PageFallback = "splash" | "skeleton" | "none";

const FALLBACKS: Record<PageFallback, ReactNode> = {
  splash: <SplashScreen />,
  skeleton: <PageSkeleton />,
  none: null,
};

export function pageElement(Page: PageSlot, fallback: PageFallback = "skeleton"): ReactNode {
  if (!Page) return null;
  return (
    <Suspense fallback={FALLBACKS[fallback]}>
      <Page />
    </Suspense>
  );
}

/** A gate: a route element that shows its children (an `<Outlet />`) once the user may pass. */
export type GateSlot = ComponentType | null;

/** Until its feature fills the slot, a gate lets everyone through. */
export function gateElement(Gate: GateSlot): ReactNode {
  if (!Gate) return <Outlet />;
  return (
    <Suspense fallback={<SplashScreen />}>
      <Gate />
    </Suspense>
  );
}
