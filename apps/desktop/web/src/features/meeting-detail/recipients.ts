// Finding the address of the person an e-mail action item is for among the participants.

export interface ParticipantLike {
  name?: unknown;
  email?: unknown;
}

function nameParts(name: string): string[] {
  return name.trim().toLowerCase().split(/\s+/).filter(Boolean);
}

/** True when every part of `shorter` is a whole part of `longer`, in order and adjacent. */
function containsParts(longer: string[], shorter: string[]): boolean {
  if (shorter.length === 0 || shorter.length > longer.length) return false;
  for (let start = 0; start + shorter.length <= longer.length; start += 1) {
    if (shorter.every((part, i) => longer[start + i] === part)) return true;
  }
  return false;
}

/**
 * The lower-cased address of the first participant whose name equals the sought name or
 * shares whole name parts with it ("Dan" finds "Dan Smith", never "Jordan"); else null.
 */
export function resolveRecipientEmail(participants: unknown, name: string | null | undefined): string | null {
  if (!name || !Array.isArray(participants)) return null;
  const sought = nameParts(name);
  if (sought.length === 0) return null;
  for (const entry of participants) {
    if (!entry || typeof entry !== "object") continue;
    const { name: pName, email } = entry as ParticipantLike;
    if (typeof pName !== "string" || typeof email !== "string") continue;
    const parts = nameParts(pName);
    const address = email.trim();
    if (parts.length === 0 || !address) continue;
    if (containsParts(parts, sought) || containsParts(sought, parts)) return address.toLowerCase();
  }
  return null;
}
