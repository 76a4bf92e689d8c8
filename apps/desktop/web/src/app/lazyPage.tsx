// Pages load in chunks of their own, fetched the first time their route shows, so that the
// first paint of every window carries only the frame.
import { lazy, Suspense, type ComponentType, type ReactNode } from "react";
import { PageSkeleton, SplashScreen } from "../ui";

/** A route's page: a component the route renders without props. */
export type PageSlot = ComponentType;

/**
 * A page loaded on first use from a feature's index:
 *   lazyPage(() => import("../features/tasks"), "TasksPage")
 * Only a component that needs no props fits: a page with slots is composed in app/ first.
 */
export function lazyPage<K extends PropertyKey, M extends { [key in K]: ComponentType }>(load: () => Promise<M>, name: K): ComponentType {
  return lazy<ComponentType>(async () => ({ default: (await load())[name] }));
}

/** How a page shows while its chunk loads: full-screen pages a splash, framed pages a skeleton. */
export type PageFallback = "splash" | "skeleton" | "none";

const FALLBACKS: Record<PageFallback, ReactNode> = {
  splash: <SplashScreen />,
  skeleton: <PageSkeleton />,
  none: null,
};

export function pageElement(Page: PageSlot, fallback: PageFallback = "skeleton"): ReactNode {
  return (
    <Suspense fallback={FALLBACKS[fallback]}>
      <Page />
    </Suspense>
  );
}

/** A gate: a route element that shows its children (an `<Outlet />`) once the user may pass. */
export type GateSlot = ComponentType;

export function gateElement(Gate: GateSlot): ReactNode {
  return (
    <Suspense fallback={<SplashScreen />}>
      <Gate />
    </Suspense>
  );
}
