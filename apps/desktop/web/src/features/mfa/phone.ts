// Phone numbers for text-message verification: what the user types becomes an
// international number, and what is shown of it keeps only its last four digits.

/** A plus sign, a first digit 1-9 and 6 to 14 further digits: 7 to 15 digits in all. */
const INTERNATIONAL_NUMBER = /^\+[1-9]\d{6,14}$/;

/**
 * The number as it is sent: separators dropped; without a leading "+", eleven digits
 * starting with 1 gain a "+", anything else is taken as a US/Canada number ("+1").
 * Not yet checked: see `parsePhone`.
 */
export function normalizePhone(typed: string): string {
  const compact = typed.trim().replace(/[\s().-]/g, "");
  if (compact.startsWith("+")) return compact;
  const digits = compact.replace(/\D/g, "");
  return digits.length === 11 && digits.startsWith("1") ? `+${digits}` : `+1${digits}`;
}

/** The normalised number, or null when it is not a valid international number. */
export function parsePhone(typed: string): string | null {
  const phone = normalizePhone(typed);
  return INTERNATIONAL_NUMBER.test(phone) ? phone : null;
}

/** "•••" and the last four digits, or "your phone" when there are fewer than four. */
export function maskPhone(phone: string | null | undefined): string {
  const digits = (phone ?? "").replace(/\D/g, "");
  return digits.length >= 4 ? `•••${digits.slice(-4)}` : "your phone";
}
