// React schedules its rendering work as a task of its own. Without `setImmediate` it posts
// those tasks through a MessageChannel, and WebKit carries every message-port message
// through its network process: two extra process hops for each update, ten times a second
// per window while a recording's level meters move. A message the window posts to itself
// stays in the web process.

const TASK_MESSAGE = "velmor:immediate-task";

type Task = () => void;

/**
 * Gives the page a `setImmediate` that runs each callback in a task of its own, in the
 * order they were set, through a message the window posts to itself. A page that has one
 * already (Node, in the unit tests) keeps it. Must run before React is loaded: its
 * scheduler picks its way of posting tasks when it loads.
 */
export function installImmediateTasks(target: Window & typeof globalThis = window): void {
  if (typeof target.setImmediate === "function") return;
  const queue: Task[] = [];
  target.addEventListener("message", (event) => {
    if (event.source !== target || event.data !== TASK_MESSAGE) return;
    event.stopImmediatePropagation();
    queue.shift()?.();
  });
  const setImmediate = (callback: (...args: unknown[]) => void, ...args: unknown[]) => {
    queue.push(() => callback(...args));
    target.postMessage(TASK_MESSAGE, "*");
  };
  Object.defineProperty(target, "setImmediate", { value: setImmediate, configurable: true, writable: true });
}
