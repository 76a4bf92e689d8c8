// The one door to the desktop shell. Pages and stores import from here; the transport in
// bridge.ts (invoke, listen, emit) stays inside this folder.
export { isDesktopShell, isMainWindow, MAIN_WINDOW_LABEL, NativeCommandError, windowLabel, type Unlisten } from "./bridge";
export * from "./events";
export * from "./nativeBridge";
export * from "./controlServer";
export * from "./plugins";
export * from "./files";
export * from "./updater";
export * from "./currentWindow";
