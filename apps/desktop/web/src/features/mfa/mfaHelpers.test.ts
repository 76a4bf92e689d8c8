import { describe, expect, it } from "vitest";
import { sessionIdOfToken } from "./mfaStatus";
import { maskPhone, normalizePhone, parsePhone } from "./phone";
import { qrImageSrc } from "./qrImageSrc";

describe("phone numbers", () => {
  it.each([
    ["(555) 123-4567", "+15551234567", true],
    [" 555.123.4567 ", "+15551234567", true],
    ["1 (555) 123-4567", "+15551234567", true],
    ["+44 20 7946 0958", "+442079460958", true],
    ["+1-555-123-4567", "+15551234567", true],
    ["12345", "+112345", false],
    ["", "+1", false],
    ["+0 555 123 4567", "+05551234567", false],
    ["+44 20 79AB 0958", "+442079AB0958", false],
    ["+1234567890123456", "+1234567890123456", false],
  ])("%j is sent as %j (valid: %s)", (typed, normalized, valid) => {
    expect(normalizePhone(typed)).toBe(normalized);
    expect(parsePhone(typed)).toBe(valid ? normalized : null);
  });

  it.each([
    ["+15551234567", "•••4567"],
    ["(555) 123-4567", "•••4567"],
    ["+1 234", "•••1234"],
    ["12", "your phone"],
    ["", "your phone"],
    [null, "your phone"],
  ])("masks %j as %j", (phone, masked) => {
    expect(maskPhone(phone)).toBe(masked);
  });
});

describe("qrImageSrc", () => {
  it("keeps a data URL and inlines anything else as an SVG image, so nothing is fetched", () => {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg"><rect fill="#000" width="4" height="4"/></svg>`;
    expect(qrImageSrc(`data:image/svg+xml;utf-8,${svg}`)).toBe(`data:image/svg+xml;utf-8,${svg}`);
    const inlined = qrImageSrc(svg);
    expect(inlined.startsWith("data:image/svg+xml;utf-8,")).toBe(true);
    // The "#" of the colour must not end the address.
    expect(decodeURIComponent(inlined.slice("data:image/svg+xml;utf-8,".length))).toBe(svg);
    for (const elsewhere of ["https://tracker.example/qr.png", "javascript:alert(1)", "//cdn.example/qr.svg"]) {
      expect(qrImageSrc(elsewhere).startsWith("data:image/svg+xml;utf-8,")).toBe(true);
    }
  });
});

describe("sessionIdOfToken", () => {
  const part = (value: object) => Buffer.from(JSON.stringify(value)).toString("base64url");
  it.each([
    ["a token with the claim", `${part({ alg: "HS256" })}.${part({ session_id: "s-1", email: "zoë@example.com" })}.sig`, "s-1"],
    ["base64url characters", `x.${part({ session_id: "s?>>", pad: "~~~" })}.sig`, "s?>>"],
    ["no claim", `x.${part({ sub: "u" })}.sig`, null],
    ["not JSON", "x.bm90IGpzb24.sig", null],
    ["one part only", "garbage", null],
  ])("%s", (_case, token, sessionId) => {
    expect(sessionIdOfToken(token)).toBe(sessionId);
  });
});
