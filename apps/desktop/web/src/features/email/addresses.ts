// E-mail addresses as the composer takes them: typed, pasted or handed in with a draft.

// Something, "@", something, ".", something, with neither white space nor "@" in the parts.
const ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function looksLikeAddress(text: string): boolean {
  return ADDRESS.test(text);
}

/** Whether `address` is already in `list`, whatever its case. */
export function hasAddress(list: readonly string[], address: string): boolean {
  const wanted = address.toLowerCase();
  return list.some((entry) => entry.toLowerCase() === wanted);
}

/**
 * The addresses in a text separated by commas, semicolons or white space; pieces that are
 * no address are dropped, and so are repeats (whatever their case; the first spelling stays).
 */
export function parseAddressList(text: string): string[] {
  const addresses: string[] = [];
  for (const piece of text.split(/[,;\s]+/)) {
    const candidate = piece.trim();
    if (looksLikeAddress(candidate) && !hasAddress(addresses, candidate)) addresses.push(candidate);
  }
  return addresses;
}

/** The address typed into a recipient field, without trailing separators; null when none. */
export function committedAddress(typed: string): string | null {
  const candidate = typed.trim().replace(/[,;]+$/, "").trim();
  return looksLikeAddress(candidate) ? candidate : null;
}

/** The list with `address` added at the end, unless it is already in it. */
export function withAddress(list: readonly string[], address: string): string[] {
  return hasAddress(list, address) ? [...list] : [...list, address];
}
