// The user's signature under what they send.

/**
 * The body with the signature below it, after one empty line. A blank signature leaves
 * the body as it is; a blank body becomes the signature alone.
 */
export function appendSignature(body: string, signature: string | null | undefined): string {
  const trimmedSignature = (signature ?? "").trim();
  if (!trimmedSignature) return body;
  const text = body.trimEnd();
  return text ? `${text}\n\n${trimmedSignature}` : trimmedSignature;
}
