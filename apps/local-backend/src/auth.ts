// The authentication protocol: accounts, password and PKCE sign-in, sessions with
// refreshable tokens, sign-out, password recovery and confirmation mails, an OAuth
// provider that signs in a chosen account at once, and authenticator-app (TOTP) factors
// whose verification raises a session's assurance level ("aal" claim) to "aal2".
import { createHash, randomBytes, randomUUID, scryptSync, timingSafeEqual } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { bearerToken, parseJson, readBody, send } from "./http";
import { signJwt, verifyJwt } from "./tokens";
import { newTotpSecret, otpauthUri, qrSvg, totpMatches } from "./totp";
import type { AuthFailure, AuthSettings, SeedUser, SentMail } from "./types";

export interface User {
  id: string;
  email: string;
  /** "scrypt$<salt>$<hash>", never the password itself. */
  passwordHash: string;
  confirmedAt: string | null;
  userMetadata: Record<string, unknown>;
  createdAt: string;
  updatedAt: string;
  lastSignInAt: string | null;
  factors: Factor[];
}

export interface Factor {
  id: string;
  friendlyName: string | null;
  secret: string;
  status: "verified" | "unverified";
  createdAt: string;
  updatedAt: string;
}

interface AuthMethod {
  method: string;
  timestamp: number;
}

export interface Session {
  id: string;
  userId: string;
  refreshToken: string;
  revoked: boolean;
  aal: "aal1" | "aal2";
  amr: AuthMethod[];
}

interface Challenge {
  factorId: string;
  userId: string;
  expiresAt: number;
}

/** What the local backend keeps of the accounts between runs. */
export interface AuthSnapshot {
  users: User[];
  sessions: Session[];
}

interface AuthCode {
  userId: string;
  challenge: string | null;
  method: string;
  /** Confirms the address when exchanged (a sign-up confirmation link). */
  confirms: boolean;
  /** How the session it gives was signed in ("amr"): "otp", "recovery" or "oauth". */
  signedInBy: string;
}

const ACCESS_TOKEN_SECONDS = 3600;
const CHALLENGE_SECONDS = 300;
const TOTP_ISSUER = "Velmor";
const API_VERSION_HEADER = { "x-supabase-api-version": "2024-01-01" };

// A modest scrypt cost: the local backend answers on loopback only, and tests create
// accounts by the dozen.
const SCRYPT_COST = { N: 4096, r: 8, p: 1 };

function hashPassword(password: string): string {
  const salt = randomBytes(16);
  return `scrypt$${salt.toString("base64")}$${scryptSync(password, salt, 32, SCRYPT_COST).toString("base64")}`;
}

function passwordMatches(stored: string, password: string): boolean {
  const [scheme, salt, hash] = stored.split("$");
  if (scheme !== "scrypt" || !salt || !hash) return false;
  const expected = Buffer.from(hash, "base64");
  const given = scryptSync(password, Buffer.from(salt, "base64"), expected.length, SCRYPT_COST);
  return timingSafeEqual(given, expected);
}

export class AuthError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

export class AuthService {
  readonly anonKey: string;
  private users = new Map<string, User>();
  private sessions = new Map<string, Session>();
  private codes = new Map<string, AuthCode>();
  private challenges = new Map<string, Challenge>();
  private settings: AuthSettings = {};
  private failures = new Map<string, AuthFailure>();
  readonly mails: SentMail[] = [];
  /** Called for every new account (the database creates its rows). */
  onUserCreated: (user: User) => void = () => {};
  /** Called for every mail "sent" (the local backend shows its link). */
  onMailSent: (mail: SentMail) => void = () => {};

  /** `secret` signs every token; a persistent backend keeps it so its tokens outlive it. */
  constructor(readonly secret = randomBytes(32).toString("hex")) {
    // No issue time: the key is the same for as long as the secret is (the build keeps it).
    this.anonKey = signJwt({ iss: "backend-standin", role: "anon" }, this.secret);
  }

  reset(settings: AuthSettings = {}, users: SeedUser[] = [], failures: Record<string, AuthFailure> = {}): void {
    this.failures = new Map(Object.entries(failures));
    this.users.clear();
    this.sessions.clear();
    this.codes.clear();
    this.challenges.clear();
    this.mails.length = 0;
    this.settings = { ...settings };
    for (const seed of users) this.addUser(seed, false);
  }

  snapshot(): AuthSnapshot {
    return structuredClone({ users: [...this.users.values()], sessions: [...this.sessions.values()].filter((s) => !s.revoked) });
  }

  restore(snapshot: AuthSnapshot): void {
    for (const user of snapshot.users) this.users.set(user.id, { ...user, factors: user.factors ?? [] });
    for (const session of snapshot.sessions) this.sessions.set(session.id, session);
  }

  addUser(seed: SeedUser, runTriggers = true): User {
    const now = new Date().toISOString();
    const user: User = {
      id: seed.id ?? randomUUID(),
      email: seed.email.toLowerCase(),
      passwordHash: hashPassword(seed.password),
      confirmedAt: seed.confirmed === false ? null : now,
      userMetadata: { ...(seed.user_metadata ?? {}) },
      createdAt: now,
      updatedAt: now,
      lastSignInAt: null,
      factors: [],
    };
    this.users.set(user.id, user);
    if (runTriggers) this.onUserCreated(user);
    return user;
  }

  userByEmail(email: string): User | undefined {
    const wanted = email.trim().toLowerCase();
    return [...this.users.values()].find((user) => user.email === wanted);
  }

  userById(id: string): User | undefined {
    return this.users.get(id);
  }

  confirm(email: string): void {
    const user = this.userByEmail(email);
    if (user) user.confirmedAt = new Date().toISOString();
  }

  /** The user id of a valid access token of a live session, else null. */
  userIdOfToken(token: string | null): string | null {
    if (!token) return null;
    const payload = verifyJwt(token, this.secret);
    if (!payload || payload.role !== "authenticated") return null;
    const session = this.sessions.get(String(payload.session_id));
    if (!session || session.revoked) return null;
    return typeof payload.sub === "string" ? payload.sub : null;
  }

  /** A key the caller may use at all: the public key or a token of ours. */
  isKnownKey(token: string | null): boolean {
    return token !== null && verifyJwt(token, this.secret) !== null;
  }

  userJson(user: User): Record<string, unknown> {
    return {
      id: user.id,
      aud: "authenticated",
      role: "authenticated",
      email: user.email,
      email_confirmed_at: user.confirmedAt,
      confirmed_at: user.confirmedAt,
      phone: "",
      last_sign_in_at: user.lastSignInAt,
      app_metadata: { provider: "email", providers: ["email"] },
      user_metadata: user.userMetadata,
      identities: [],
      factors: user.factors.map((factor) => ({
        id: factor.id,
        friendly_name: factor.friendlyName ?? undefined,
        factor_type: "totp",
        status: factor.status,
        created_at: factor.createdAt,
        updated_at: factor.updatedAt,
      })),
      created_at: user.createdAt,
      updated_at: user.updatedAt,
      is_anonymous: false,
    };
  }

  private issueSession(user: User, method = "password"): Record<string, unknown> {
    const session: Session = {
      id: randomUUID(),
      userId: user.id,
      refreshToken: randomBytes(16).toString("hex"),
      revoked: false,
      aal: this.settings.skipSecondStep ? "aal2" : "aal1",
      amr: [{ method, timestamp: Math.floor(Date.now() / 1000) }],
    };
    this.sessions.set(session.id, session);
    user.lastSignInAt = new Date().toISOString();
    return this.sessionJson(user, session);
  }

  private sessionJson(user: User, session: Session): Record<string, unknown> {
    const now = Math.floor(Date.now() / 1000);
    const accessToken = signJwt(
      {
        sub: user.id,
        email: user.email,
        role: "authenticated",
        aud: "authenticated",
        session_id: session.id,
        aal: session.aal,
        amr: session.amr,
        iat: now,
        exp: now + ACCESS_TOKEN_SECONDS,
      },
      this.secret,
    );
    return {
      access_token: accessToken,
      token_type: "bearer",
      expires_in: ACCESS_TOKEN_SECONDS,
      expires_at: now + ACCESS_TOKEN_SECONDS,
      refresh_token: session.refreshToken,
      user: this.userJson(user),
    };
  }

  private newCode(userId: string, challenge: string | null, method: string, signedInBy: string, confirms = false): string {
    const code = randomUUID();
    this.codes.set(code, { userId, challenge, method, confirms, signedInBy });
    return code;
  }

  private linkWithCode(redirectTo: string | null, code: string): string {
    const base = redirectTo ?? "http://localhost/";
    return `${base}${base.includes("?") ? "&" : "?"}code=${encodeURIComponent(code)}`;
  }

  async handle(req: IncomingMessage, res: ServerResponse, url: URL): Promise<void> {
    const path = url.pathname.replace(/^\/auth\/v1/, "");
    try {
      const body = (["POST", "PUT"].includes(req.method ?? "") ? parseJson(await readBody(req)) : null) as Record<
        string,
        unknown
      > | null;
      const answer = await this.route(req.method ?? "GET", path, url, body ?? {}, req, res);
      if (answer === "handled") return;
      if (answer === null) send(res, 204, undefined, API_VERSION_HEADER);
      else send(res, 200, answer, API_VERSION_HEADER);
    } catch (error) {
      if (error instanceof AuthError) {
        send(res, error.status, { code: error.code, error_code: error.code, msg: error.message }, API_VERSION_HEADER);
      } else {
        send(res, 500, { code: "unexpected_failure", msg: String(error) }, API_VERSION_HEADER);
      }
    }
  }

  /** From now on, requests of `route` ("GET /user") fail so; null ends that. */
  failRoute(route: string, failure: AuthFailure | null): void {
    if (failure) this.failures.set(route, failure);
    else this.failures.delete(route);
  }

  private async route(
    method: string,
    path: string,
    url: URL,
    body: Record<string, unknown>,
    req: IncomingMessage,
    res: ServerResponse,
  ): Promise<Record<string, unknown> | null | "handled"> {
    const failure = this.failures.get(`${method} ${path}`);
    if (failure) throw new AuthError(failure.status ?? 500, failure.code, failure.message ?? failure.code);
    if (method === "GET" && path === "/settings") {
      return {
        external: { email: true, google: Boolean(this.settings.oauthEmail), azure: Boolean(this.settings.oauthEmail) },
        disable_signup: Boolean(this.settings.signupDisabled),
        mailer_autoconfirm: Boolean(this.settings.autoconfirm),
      };
    }
    if (method === "POST" && path === "/signup") return this.signUp(body, url);
    if (method === "POST" && path === "/token") return this.token(url.searchParams.get("grant_type"), body);
    if (method === "GET" && path === "/user") return this.userJson(this.requireUser(req));
    if (method === "PUT" && path === "/user") return this.updateUser(this.requireUser(req), body);
    if (method === "POST" && path === "/logout") {
      this.logout(req, url.searchParams.get("scope") ?? "global");
      return null;
    }
    if (method === "POST" && path === "/recover") {
      this.sendMail("recovery", String(body.email ?? ""), url.searchParams.get("redirect_to"), body);
      return {};
    }
    if (method === "POST" && path === "/resend") {
      if (body.type !== "signup") throw new AuthError(400, "validation_failed", "Unsupported resend type");
      this.sendMail("signup", String(body.email ?? ""), url.searchParams.get("redirect_to"), body);
      return {};
    }
    if (method === "GET" && path === "/authorize") {
      this.authorize(url, res);
      return "handled";
    }
    if (path === "/factors" || path.startsWith("/factors/")) return this.factors(method, path, body, req);
    throw new AuthError(404, "not_found", `no auth route ${method} ${path}`);
  }

  private signUp(body: Record<string, unknown>, url: URL): Record<string, unknown> {
    if (this.settings.signupDisabled) throw new AuthError(422, "signup_disabled", "Signups not allowed for this instance");
    const email = String(body.email ?? "").trim().toLowerCase();
    const password = String(body.password ?? "");
    if (!/^[^@\s]+@[^@\s]+$/.test(email)) {
      throw new AuthError(400, "validation_failed", "Unable to validate email address: invalid format");
    }
    this.checkPassword(password);
    if (this.userByEmail(email)) throw new AuthError(422, "user_already_exists", "User already registered");
    const user = this.addUser({
      email,
      password,
      confirmed: Boolean(this.settings.autoconfirm),
      user_metadata: (body.data as Record<string, unknown>) ?? {},
    });
    if (this.settings.autoconfirm) return this.issueSession(user);
    this.sendMail("signup", email, url.searchParams.get("redirect_to"), body);
    return this.userJson(user);
  }

  private checkPassword(password: string): void {
    const min = this.settings.minPasswordLength ?? 6;
    if (password.length < min) {
      throw new AuthError(422, "weak_password", `Password should be at least ${min} characters.`);
    }
  }

  private token(grant: string | null, body: Record<string, unknown>): Record<string, unknown> {
    if (grant === "password") {
      const user = this.userByEmail(String(body.email ?? ""));
      if (!user || !passwordMatches(user.passwordHash, String(body.password ?? ""))) {
        throw new AuthError(400, "invalid_credentials", "Invalid login credentials");
      }
      if (!user.confirmedAt) throw new AuthError(400, "email_not_confirmed", "Email not confirmed");
      return this.issueSession(user);
    }
    if (grant === "refresh_token") {
      const session = [...this.sessions.values()].find(
        (candidate) => candidate.refreshToken === body.refresh_token && !candidate.revoked,
      );
      const user = session && this.users.get(session.userId);
      if (!session || !user) {
        throw new AuthError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      }
      session.refreshToken = randomBytes(16).toString("hex");
      return this.sessionJson(user, session);
    }
    if (grant === "pkce") {
      const code = this.codes.get(String(body.auth_code ?? ""));
      if (!code) throw new AuthError(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
      const verifier = String(body.code_verifier ?? "");
      const derived = code.method === "plain" ? verifier : createHash("sha256").update(verifier).digest("base64url");
      if (code.challenge !== null && derived !== code.challenge) {
        throw new AuthError(403, "bad_code_verifier", "code challenge does not match previously saved code verifier");
      }
      this.codes.delete(String(body.auth_code));
      const user = this.users.get(code.userId);
      if (!user) throw new AuthError(404, "user_not_found", "User not found");
      if (code.confirms && !user.confirmedAt) user.confirmedAt = new Date().toISOString();
      return this.issueSession(user, code.signedInBy);
    }
    throw new AuthError(400, "validation_failed", `unsupported grant_type ${grant}`);
  }

  private requireSession(req: IncomingMessage): { user: User; session: Session } {
    const token = bearerToken(req);
    const payload = token ? verifyJwt(token, this.secret) : null;
    const session = payload ? this.sessions.get(String(payload.session_id)) : undefined;
    const user = session && !session.revoked ? this.users.get(session.userId) : undefined;
    if (!session || !user) throw new AuthError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return { user, session };
  }

  /** Enrolment, challenge, verification and removal of authenticator-app factors. */
  private factors(method: string, path: string, body: Record<string, unknown>, req: IncomingMessage): Record<string, unknown> {
    const { user, session } = this.requireSession(req);
    const [, , factorId, action] = path.split("/");
    const hasVerified = user.factors.some((factor) => factor.status === "verified");
    if (method === "POST" && !factorId) {
      if (body.factor_type !== "totp") throw new AuthError(422, "mfa_factor_type_not_supported", "Only TOTP factors are supported");
      if (hasVerified && session.aal !== "aal2") throw new AuthError(403, "insufficient_aal", "AAL2 required to enroll a new factor");
      const friendlyName = typeof body.friendly_name === "string" && body.friendly_name ? body.friendly_name : null;
      if (friendlyName && user.factors.some((factor) => factor.friendlyName === friendlyName)) {
        throw new AuthError(
          422,
          "mfa_factor_name_conflict",
          `A factor with the friendly name "${friendlyName}" for this user already exists`,
        );
      }
      const now = new Date().toISOString();
      const factor: Factor = { id: randomUUID(), friendlyName, secret: newTotpSecret(), status: "unverified", createdAt: now, updatedAt: now };
      user.factors.push(factor);
      const issuer = typeof body.issuer === "string" && body.issuer ? body.issuer : TOTP_ISSUER;
      const uri = otpauthUri(factor.secret, issuer, user.email);
      return { id: factor.id, type: "totp", friendly_name: friendlyName ?? "", totp: { qr_code: qrSvg(uri), secret: factor.secret, uri } };
    }
    const factor = user.factors.find((candidate) => candidate.id === factorId);
    if (!factor) throw new AuthError(404, "mfa_factor_not_found", "Factor not found");
    if (method === "POST" && action === "challenge") {
      const id = randomUUID();
      const expiresAt = Math.floor(Date.now() / 1000) + CHALLENGE_SECONDS;
      this.challenges.set(id, { factorId: factor.id, userId: user.id, expiresAt });
      return { id, type: "totp", expires_at: expiresAt };
    }
    if (method === "POST" && action === "verify") {
      const challenge = this.challenges.get(String(body.challenge_id ?? ""));
      if (!challenge || challenge.factorId !== factor.id || challenge.userId !== user.id) {
        throw new AuthError(404, "mfa_challenge_not_found", "Challenge not found");
      }
      if (challenge.expiresAt * 1000 < Date.now()) {
        this.challenges.delete(String(body.challenge_id));
        throw new AuthError(422, "mfa_challenge_expired", "Challenge has expired, verify against another challenge");
      }
      if (!totpMatches(factor.secret, String(body.code ?? ""))) {
        throw new AuthError(422, "mfa_verification_failed", "Invalid TOTP code entered");
      }
      this.challenges.delete(String(body.challenge_id));
      factor.status = "verified";
      factor.updatedAt = new Date().toISOString();
      session.aal = "aal2";
      session.amr.push({ method: "totp", timestamp: Math.floor(Date.now() / 1000) });
      session.refreshToken = randomBytes(16).toString("hex");
      return this.sessionJson(user, session);
    }
    if (method === "DELETE" && !action) {
      if (factor.status === "verified" && session.aal !== "aal2") {
        throw new AuthError(403, "insufficient_aal", "AAL2 required to unenroll verified factor");
      }
      user.factors = user.factors.filter((candidate) => candidate !== factor);
      return { id: factor.id };
    }
    throw new AuthError(404, "not_found", `no auth route ${method} ${path}`);
  }

  private requireUser(req: IncomingMessage): User {
    const userId = this.userIdOfToken(bearerToken(req));
    const user = userId ? this.users.get(userId) : undefined;
    if (!user) throw new AuthError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return user;
  }

  private updateUser(user: User, body: Record<string, unknown>): Record<string, unknown> {
    if (typeof body.password === "string") {
      this.checkPassword(body.password);
      if (passwordMatches(user.passwordHash, body.password)) {
        throw new AuthError(422, "same_password", "New password should be different from the old password.");
      }
      user.passwordHash = hashPassword(body.password);
    }
    if (body.data && typeof body.data === "object") user.userMetadata = { ...user.userMetadata, ...(body.data as object) };
    user.updatedAt = new Date().toISOString();
    return this.userJson(user);
  }

  private logout(req: IncomingMessage, scope: string): void {
    const token = bearerToken(req);
    const payload = token ? verifyJwt(token, this.secret) : null;
    const current = payload ? this.sessions.get(String(payload.session_id)) : undefined;
    if (!current) throw new AuthError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    for (const session of this.sessions.values()) {
      if (session.userId !== current.userId) continue;
      if (scope === "local" && session !== current) continue;
      if (scope === "others" && session === current) continue;
      session.revoked = true;
    }
  }

  private sendMail(type: SentMail["type"], email: string, redirectTo: string | null, body: Record<string, unknown>): void {
    const user = this.userByEmail(email);
    // Unknown addresses get no mail, but the answer is the same: no account probing.
    if (!user) return;
    const challenge = typeof body.code_challenge === "string" ? body.code_challenge : null;
    const method = typeof body.code_challenge_method === "string" ? body.code_challenge_method.toLowerCase() : "s256";
    const signedInBy = type === "signup" ? "otp" : "recovery";
    const link = challenge
      ? this.linkWithCode(redirectTo, this.newCode(user.id, challenge, method, signedInBy, type === "signup"))
      : null;
    const mail: SentMail = { type, email: user.email, redirectTo, link };
    this.mails.push(mail);
    this.onMailSent(mail);
  }

  private authorize(url: URL, res: ServerResponse): void {
    const redirectTo = url.searchParams.get("redirect_to");
    const email = this.settings.oauthEmail;
    if (!email || !redirectTo) {
      send(res, 400, { code: "validation_failed", msg: "Unsupported provider: provider is not enabled" });
      return;
    }
    const user = this.userByEmail(email) ?? this.addUser({ email, password: randomUUID() });
    const challenge = url.searchParams.get("code_challenge");
    const method = (url.searchParams.get("code_challenge_method") ?? "s256").toLowerCase();
    const code = this.newCode(user.id, challenge, method, "oauth");
    res.writeHead(302, { location: this.linkWithCode(redirectTo, code) });
    res.end();
  }
}
