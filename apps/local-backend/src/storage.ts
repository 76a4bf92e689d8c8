// The file storage protocol: buckets of objects; upload (raw or multipart), download,
// public and signed URLs, listing and removal.
import { randomBytes, randomUUID } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { CORS_HEADERS, headerMap, parseJson, readBody, send } from "./http";

export interface StoredObject {
  id: string;
  data: Buffer;
  contentType: string;
  createdAt: string;
  updatedAt: string;
}

export type StorageSnapshot = Record<
  string,
  { public: boolean; objects: Record<string, Omit<StoredObject, "data"> & { data: string }> }
>;

interface Bucket {
  public: boolean;
  objects: Map<string, StoredObject>;
}

function storageError(res: ServerResponse, status: number, error: string, message: string): void {
  send(res, status, { statusCode: String(status), error, message });
}

export class StorageService {
  private buckets = new Map<string, Bucket>();
  private signedTokens = new Map<string, { bucket: string; path: string; expiresAt: number }>();

  reset(buckets: Record<string, { public?: boolean }> = {}): void {
    this.buckets = new Map(
      Object.entries(buckets).map(([name, options]) => [name, { public: Boolean(options.public), objects: new Map() }]),
    );
    this.signedTokens.clear();
  }

  /** Every bucket and object, the data as base64, e.g. to keep them in a file. */
  snapshot(): StorageSnapshot {
    return Object.fromEntries(
      [...this.buckets].map(([name, bucket]) => [
        name,
        {
          public: bucket.public,
          objects: Object.fromEntries(
            [...bucket.objects].map(([path, object]) => [path, { ...object, data: object.data.toString("base64") }]),
          ),
        },
      ]),
    );
  }

  restore(snapshot: StorageSnapshot): void {
    for (const [name, bucket] of Object.entries(snapshot)) {
      const objects = new Map(
        Object.entries(bucket.objects).map(([path, object]) => [path, { ...object, data: Buffer.from(object.data, "base64") }]),
      );
      this.buckets.set(name, { public: bucket.public, objects });
    }
  }

  objects(bucket: string): Record<string, StoredObject> {
    return Object.fromEntries(this.buckets.get(bucket)?.objects ?? []);
  }

  put(bucket: string, path: string, data: Buffer, contentType: string, upsert: boolean): StoredObject | "exists" | "no-bucket" {
    const target = this.buckets.get(bucket);
    if (!target) return "no-bucket";
    const existing = target.objects.get(path);
    if (existing && !upsert) return "exists";
    const now = new Date().toISOString();
    const object: StoredObject = {
      id: existing?.id ?? randomUUID(),
      data,
      contentType,
      createdAt: existing?.createdAt ?? now,
      updatedAt: now,
    };
    target.objects.set(path, object);
    return object;
  }

  async handle(req: IncomingMessage, res: ServerResponse, url: URL, signedIn: boolean): Promise<void> {
    const path = decodeURIComponent(url.pathname.replace(/^\/storage\/v1/, ""));
    const method = req.method ?? "GET";
    let match: RegExpExecArray | null;

    if ((match = /^\/object\/public\/([^/]+)\/(.+)$/.exec(path)) && method === "GET") {
      const bucket = this.buckets.get(match[1]);
      if (!bucket?.public) return storageError(res, 400, "Bucket not found", "Bucket not found");
      return this.download(res, bucket, match[2]);
    }
    if ((match = /^\/object\/sign\/([^/]+)\/(.+)$/.exec(path))) {
      if (method === "GET") return this.downloadSigned(res, match[1], match[2], url.searchParams.get("token"));
      if (!signedIn) return storageError(res, 403, "Unauthorized", "not signed in");
      const body = parseJson(await readBody(req)) as { expiresIn?: number } | null;
      const token = randomBytes(16).toString("hex");
      const expiresIn = Number(body?.expiresIn ?? 60);
      this.signedTokens.set(token, { bucket: match[1], path: match[2], expiresAt: Date.now() + expiresIn * 1000 });
      return send(res, 200, { signedURL: `/object/sign/${match[1]}/${encodeURI(match[2])}?token=${token}` });
    }
    if (!signedIn) return storageError(res, 403, "Unauthorized", "not signed in");
    if ((match = /^\/object\/list\/([^/]+)$/.exec(path)) && method === "POST") {
      return this.list(req, res, match[1]);
    }
    if ((match = /^\/object\/([^/]+)$/.exec(path)) && method === "DELETE") {
      return this.removeMany(req, res, match[1]);
    }
    if ((match = /^\/object\/(?:authenticated\/)?([^/]+)\/(.+)$/.exec(path))) {
      const [, bucketName, objectPath] = match;
      if (method === "GET") {
        const bucket = this.buckets.get(bucketName);
        if (!bucket) return storageError(res, 400, "Bucket not found", "Bucket not found");
        return this.download(res, bucket, objectPath);
      }
      if (method === "POST" || method === "PUT") return this.upload(req, res, bucketName, objectPath, method === "PUT");
    }
    storageError(res, 404, "not_found", `no storage route ${method} ${path}`);
  }

  private download(res: ServerResponse, bucket: Bucket, path: string): void {
    const object = bucket.objects.get(path);
    if (!object) return storageError(res, 400, "not_found", "Object not found");
    res.writeHead(200, { ...CORS_HEADERS, "content-type": object.contentType, "content-length": object.data.length });
    res.end(object.data);
  }

  private downloadSigned(res: ServerResponse, bucketName: string, path: string, token: string | null): void {
    const grant = token ? this.signedTokens.get(token) : undefined;
    const bucket = this.buckets.get(bucketName);
    if (!grant || !bucket || grant.bucket !== bucketName || grant.path !== path || grant.expiresAt < Date.now()) {
      return storageError(res, 400, "InvalidJWT", "invalid signature or expired");
    }
    this.download(res, bucket, path);
  }

  private async upload(req: IncomingMessage, res: ServerResponse, bucketName: string, path: string, replace: boolean) {
    const raw = await readBody(req);
    const headers = headerMap(req);
    let data = raw;
    let contentType = headers["content-type"] ?? "application/octet-stream";
    if (contentType.startsWith("multipart/form-data")) {
      const form = await new Request("http://standin/", { method: "POST", headers: { "content-type": contentType }, body: new Uint8Array(raw) }).formData();
      const file = [...form.values()].find((value): value is File => typeof value !== "string");
      if (!file) return storageError(res, 400, "invalid_request", "no file in the form");
      data = Buffer.from(await file.arrayBuffer());
      contentType = file.type || "application/octet-stream";
    }
    const upsert = replace || headers["x-upsert"] === "true";
    const stored = this.put(bucketName, path, data, contentType, upsert);
    if (stored === "no-bucket") return storageError(res, 400, "Bucket not found", "Bucket not found");
    if (stored === "exists") return storageError(res, 409, "Duplicate", "The resource already exists");
    send(res, 200, { Id: stored.id, Key: `${bucketName}/${path}`, id: stored.id, path });
  }

  private async list(req: IncomingMessage, res: ServerResponse, bucketName: string) {
    const bucket = this.buckets.get(bucketName);
    if (!bucket) return storageError(res, 400, "Bucket not found", "Bucket not found");
    const body = (parseJson(await readBody(req)) ?? {}) as { prefix?: string; limit?: number; offset?: number; search?: string };
    const prefix = body.prefix ? `${body.prefix.replace(/\/+$/, "")}/` : "";
    const entries = new Map<string, Record<string, unknown>>();
    for (const [path, object] of bucket.objects) {
      if (!path.startsWith(prefix)) continue;
      const rest = path.slice(prefix.length);
      const slash = rest.indexOf("/");
      const name = slash >= 0 ? rest.slice(0, slash) : rest;
      if (body.search && !name.includes(body.search)) continue;
      if (slash >= 0) {
        entries.set(name, { name, id: null, updated_at: null, created_at: null, metadata: null });
      } else {
        entries.set(name, {
          name,
          id: object.id,
          updated_at: object.updatedAt,
          created_at: object.createdAt,
          metadata: { size: object.data.length, mimetype: object.contentType },
        });
      }
    }
    const sorted = [...entries.values()].sort((a, b) => String(a.name).localeCompare(String(b.name)));
    const offset = body.offset ?? 0;
    send(res, 200, sorted.slice(offset, offset + (body.limit ?? 100)));
  }

  private async removeMany(req: IncomingMessage, res: ServerResponse, bucketName: string) {
    const bucket = this.buckets.get(bucketName);
    if (!bucket) return storageError(res, 400, "Bucket not found", "Bucket not found");
    const body = (parseJson(await readBody(req)) ?? {}) as { prefixes?: string[] };
    const removed = (body.prefixes ?? []).flatMap((path) => {
      const object = bucket.objects.get(path);
      if (!object) return [];
      bucket.objects.delete(path);
      return [{ name: path, id: object.id, bucket_id: bucketName }];
    });
    send(res, 200, removed);
  }
}
