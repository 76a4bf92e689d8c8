/** Only the string elements of a list column from the backend (anything else reads as empty). */
export function stringsOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}
