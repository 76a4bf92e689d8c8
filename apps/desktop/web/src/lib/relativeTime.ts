// How long ago something happened, in the two short forms the interface uses.

/** "just now", "42s ago", "5m ago", "3h ago" (rounded). */
export function formatAgo(time: Date | number, now: Date | number = Date.now()): string {
  const seconds = Math.round((Number(now) - Number(time)) / 1000);
  if (seconds < 5) return "just now";
  if (seconds < 60) return `${seconds}s ago`;
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  return `${Math.round(minutes / 60)}h ago`;
}

/** "59s", "1m", "23h", "6d" (whole units), then the local short date ("Jan 5"). */
export function formatAge(time: Date | number, now: Date | number = Date.now()): string {
  const seconds = Math.floor((Number(now) - Number(time)) / 1000);
  if (seconds < 60) return `${Math.max(0, seconds)}s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d`;
  return new Date(time).toLocaleDateString("en-US", { month: "short", day: "numeric" });
}
