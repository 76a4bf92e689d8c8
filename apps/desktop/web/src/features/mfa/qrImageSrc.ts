/**
 * The image address of an authenticator QR code: the backend answers a data URL (used as
 * is) or the SVG document itself, which becomes an SVG data URL. Either way the image is
 * inline: nothing is fetched from anywhere.
 */
export function qrImageSrc(code: string): string {
  if (code.startsWith("data:")) return code;
  // Encoded, or a "#" in the document (a colour, say) would end the address there.
  return `data:image/svg+xml;utf-8,${encodeURIComponent(code)}`;
}
