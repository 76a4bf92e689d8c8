// One running fill per template, meeting and counterparty: a second request for the same
// three while the first runs shares its result instead of filling the template twice.

/** "<template id>::<meeting id>::<counterparty e-mail trimmed and lower-cased, or empty>". */
export function fillKey(templateDocumentId: string, meetingId: string, counterpartyEmail?: string | null): string {
  return `${templateDocumentId}::${meetingId}::${(counterpartyEmail ?? "").trim().toLowerCase()}`;
}

/** Runs `start` unless a run with the same key is pending, whose promise it answers then. */
export function sharedWhileRunning<T>(): (key: string, start: () => Promise<T>) => Promise<T> {
  const running = new Map<string, Promise<T>>();
  return (key, start) => {
    const pending = running.get(key);
    if (pending) return pending;
    const request = start().finally(() => running.delete(key));
    running.set(key, request);
    return request;
  };
}
