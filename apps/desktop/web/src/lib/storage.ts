// Local storage that never throws: storage may be full, disabled or blocked, and the
// features that use it must go on without it.
//
// Every key the interface keeps is of one of three kinds, and the type of the key says
// which: a key of this device (listed below with why it outlives a user), a key of one
// user's data named with the user's id (`userStorageKey`), or a key of the signed-in
// user's that every change of user removes (`USER_CLEARED_KEYS`). Nothing of one user's is
// then read in another's session.

/** Keys of this device, whoever is signed in, with why each outlives a user. */
export const DEVICE_WIDE_KEYS = {
  "velmor-backend-session": "the sign-in session itself, which the backend client ends at sign-out",
  "velmor-backend-session-code-verifier": "the proof of a sign-in under way in the system browser, before anyone is signed in",
  "velmor.oauth_next": "where a sign-in that left for the system browser returns, before anyone is signed in",
  "velmor.test_backend": "the loopback backend of a test driving the page",
  "velmor.aec_enabled": "echo cancellation suits this machine's microphone and speakers",
  "velmor:crashReports": "crash reporting of this installation",
  "velmor.first-hide-to-tray.shown": "the notice about the tray explains this installation",
} as const;

/** Families of device keys: the reminders this device has raised (a meeting or event id each). */
export const DEVICE_WIDE_PREFIXES = {
  "velmor:notified:": "which reminders this device has raised, so that none is raised twice",
} as const;

/** Keys of the signed-in user's that are not named by user: removed at every change of user. */
export const USER_CLEARED_KEYS = [
  "velmor.calendar.view",
  "velmor.calendar.sources",
  "velmor:pendingMeetingNav",
  "velmor.default_send_provider",
  // kept by older builds for every user at once
  "velmor.activeWorkspaceId",
] as const;

declare const userKeyBrand: unique symbol;
/** A key of one user's data: made by `userStorageKey` only. */
export type UserStorageKey = string & { readonly [userKeyBrand]: true };

export type StorageKey =
  | keyof typeof DEVICE_WIDE_KEYS
  | `${keyof typeof DEVICE_WIDE_PREFIXES}${string}`
  | (typeof USER_CLEARED_KEYS)[number]
  | UserStorageKey;

/** The key of `name` for one user: the name followed by the user's id. */
export function userStorageKey(name: string, userId: string): UserStorageKey {
  return `${name}.${userId}` as UserStorageKey;
}

/** Whether `key` is one of this device's (listed, or of a listed family). */
export function isDeviceWideKey(key: string): boolean {
  return key in DEVICE_WIDE_KEYS || Object.keys(DEVICE_WIDE_PREFIXES).some((prefix) => key.startsWith(prefix));
}

export function readStored(key: StorageKey): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Whether the key is stored; `whenUnreadable` when storage cannot be read at all. */
export function isStored(key: StorageKey, whenUnreadable: boolean): boolean {
  try {
    return window.localStorage.getItem(key) !== null;
  } catch {
    return whenUnreadable;
  }
}

export function writeStored(key: StorageKey, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // ignored: see above
  }
}

export function removeStored(...keys: StorageKey[]): void {
  for (const key of keys) {
    try {
      window.localStorage.removeItem(key);
    } catch {
      // ignored: see above
    }
  }
}
