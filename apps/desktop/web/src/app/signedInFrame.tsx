// The signed-in frame (sidebar, header and the slots around every page) loads in a chunk of
// its own: the signed-out window's first page, the sign-in form, does not wait for it.
import { AppLayout, FullScreenLayout } from "../features/layout";
import { layoutSlots } from "./layoutSlots";

export function SignedInFrame() {
  return <AppLayout slots={layoutSlots} />;
}

/** The routes that leave the frame keep the overlays it would have given them. */
export function OutsideFrame() {
  return <FullScreenLayout slots={layoutSlots} />;
}
