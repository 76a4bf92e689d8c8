// Shapes shared by the backend stand-in's protocols and its control interface.

export type Row = Record<string, unknown>;

export interface SeedUser {
  id?: string;
  email: string;
  password: string;
  /** false: the address still awaits confirmation. Default true. */
  confirmed?: boolean;
  user_metadata?: Record<string, unknown>;
}

/** What a scripted function or procedure answers. */
export interface ScriptedResponse {
  status?: number;
  json?: unknown;
  /** A text body ("" for an empty one). */
  text?: string;
  /** Server-sent events: each entry is sent as one "data: …" event. */
  sse?: string[];
  /** An event stream written exactly as given, piece by piece (framing left to the test). */
  chunks?: string[];
  /** Pause between server-sent events or chunks. */
  chunkDelayMs?: number;
  headers?: Record<string, string>;
  /** Pause before answering. */
  delayMs?: number;
}

export interface ScriptedCall {
  name: string;
  method: string;
  body: unknown;
  headers: Record<string, string>;
  userId: string | null;
}

/** In-process scripts may compute their answer from the call. */
export type ScriptHandler = (call: ScriptedCall) => ScriptedResponse | Promise<ScriptedResponse>;
export type Script = ScriptedResponse | ScriptedResponse[] | ScriptHandler;

export interface AuthSettings {
  /** New accounts are confirmed at once and get a session (default false). */
  autoconfirm?: boolean;
  minPasswordLength?: number;
  signupDisabled?: boolean;
  /** The account an OAuth sign-in at /authorize comes back as; without it OAuth is off. */
  oauthEmail?: string;
  /**
   * Rows the backend creates for every new account (as a database trigger would); string
   * values "$user.id", "$user.email" and "$user.user_metadata.<key>" are filled in.
   */
  newUserRows?: { table: string; row: Row }[];
  /**
   * Sessions start at assurance level "aal2", as if the second sign-in step were done: for
   * tests that are not about two-step verification. Default false.
   */
  skipSecondStep?: boolean;
}

/**
 * Access to a row through a membership table, beside the owner column: a caller with a row
 * in `members` (found by that table's owner column) whose `memberColumn` equals the row's
 * `column`, and whose `role` is among `roles` (any role when absent), may read the row, and
 * with `write` also change and delete it.
 */
export interface MemberAccess {
  column: string;
  members: string;
  memberColumn: string;
  roles?: string[];
  write?: boolean;
}

/** The backend functions the stand-in can run itself. */
export type BuiltinFunctionName = "analyze-document";

export interface Seed {
  tables?: Record<string, Row[]>;
  /** Primary key columns by table (default ["id"]). */
  primaryKeys?: Record<string, string[]>;
  /**
   * Column defaults by table ("*": every table): a value, or "$uuid" / "$now" / "$auth.uid"
   * (the caller's user id).
   */
  defaults?: Record<string, Row>;
  /**
   * Row-level ownership by table: a signed-in caller sees and writes only rows whose column
   * holds their user id; an anonymous caller sees none. Tables without an entry are open.
   */
  ownerColumns?: Record<string, string>;
  /**
   * Further access by table through memberships (see MemberAccess). A table listed here
   * without an owner column is reached only through it.
   */
  memberAccess?: Record<string, MemberAccess[]>;
  /** Every table name exists, empty until written (a backend whose schema is not listed). */
  anyTable?: boolean;
  /** Who may use tables without an owner column: anyone with the key (default) or signed-in users. */
  unownedTables?: "open" | "signed-in";
  /**
   * Tables whose rows only the backend adds (its procedures and functions): a client's insert
   * fails as the database refuses it ("42501"); updates and deletes follow the access rules.
   */
  backendInserts?: string[];
  /** Tables clients may only read; their writes fail as the database refuses them ("42501"). */
  readOnly?: string[];
  /**
   * Foreign keys by table, column → "other_table.column", for embedded selects
   * ("select=*,workspaces(name)").
   */
  foreignKeys?: Record<string, Record<string, string>>;
  /**
   * Tables whose requests fail as scripted (e.g. code "42P01", a table not deployed); "*"
   * stands for every table without an entry of its own (an entry with `methods: []` keeps a
   * table working).
   */
  tableFailures?: Record<string, TableFailure>;
  /** The most rows one read answers, as a hosted backend caps them (no cap when absent). */
  maxRows?: number;
  /** Auth routes that fail as scripted, by method and path: "GET /user". */
  authFailures?: Record<string, AuthFailure>;
  users?: SeedUser[];
  auth?: AuthSettings;
  functions?: Record<string, ScriptedResponse | ScriptedResponse[]>;
  /** Functions the stand-in runs itself over its own tables and files, unless scripted. */
  builtinFunctions?: BuiltinFunctionName[];
  rpc?: Record<string, ScriptedResponse | ScriptedResponse[]>;
  buckets?: Record<string, { public?: boolean }>;
}

/** A table request that fails: the HTTP status (default 400) and the database's error. */
export interface TableFailure {
  status?: number;
  code: string;
  message?: string;
  /** Only these HTTP methods fail (GET, POST, PATCH, DELETE); all when absent. */
  methods?: string[];
  /** Only this many requests fail, then the table answers again; every request when absent. */
  times?: number;
}

/** An auth request that fails: the HTTP status (default 500), the error code and its message. */
export interface AuthFailure {
  status?: number;
  code: string;
  message?: string;
}

export interface SentMail {
  type: "signup" | "recovery";
  email: string;
  redirectTo: string | null;
  /** The link in the mail, when the client asked for a code-based (PKCE) flow. */
  link: string | null;
}
