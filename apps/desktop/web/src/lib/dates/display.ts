// Dates as the knowledge pages show them, in the user's locale and zone; "" when unknown.

function validDate(value: string | number | Date | null | undefined): Date | null {
  if (value === null || value === undefined || value === "" || value === 0) return null;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** The local date in the user's own format ("16/12/2026", "12/16/2026" …). */
export function formatLocalDate(value: string | number | Date | null | undefined): string {
  const date = validDate(value);
  return date ? date.toLocaleDateString() : "";
}

/** Short month, day and year ("Dec 16, 2026"). */
export function formatShortDate(value: string | number | Date | null | undefined): string {
  const date = validDate(value);
  return date ? date.toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }) : "";
}

/** Short month and day ("Dec 16"). */
export function formatMonthDay(value: string | number | Date | null | undefined): string {
  const date = validDate(value);
  return date ? date.toLocaleDateString(undefined, { month: "short", day: "numeric" }) : "";
}
