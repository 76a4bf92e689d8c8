// The interface's one date module: local-time calendar arithmetic, the time grid's
// geometry and date labels. Everything that reasons about days goes through here.
export * from "./dates/local";
export * from "./dates/dayColumn";
export * from "./dates/labels";
export * from "./dates/display";
export * from "./dates/relative";
