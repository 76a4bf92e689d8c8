import { describe, expect, it } from "vitest";
import { looksLikeOnlineMeeting, meetingLinkHostLabel, safeMeetingUrl } from "../../src/features/calendar";
import { parseCalendarSources, parseCalendarView } from "../../src/features/calendar/storage";

describe("safeMeetingUrl", () => {
  it.each([
    "https://zoom.us/j/123?pwd=abc",
    "HTTP://Meet.Google.com/abc-defg-hij",
    "https://teams.microsoft.com/l/meetup-join/x",
    "https://172.32.0.1/room", // just outside 172.16/12
    "https://[2001:db8::1]/room",
    "https://localhost.example.com/room",
    "https://[::8.8.8.8]/room", // IPv4-compatible form of a public address
    "https://[64:ff9b::8.8.8.8]/room", // NAT64 form of a public address
    "https://100.128.0.1/room", // just outside 100.64/10
    "https://[fe7f::1]/room", // just below fe80::/10
  ])("keeps %s unchanged", (url) => expect(safeMeetingUrl({ meeting_url: url })).toBe(url));

  it.each([
    ["credentials", "https://user:secret@zoom.us/j/1"],
    ["a user name alone", "https://user@zoom.us/j/1"],
    ["another scheme", "javascript:alert(1)"],
    ["a scheme that only starts like http", "httpx://zoom.us/j/1"],
    ["no scheme", "zoom.us/j/1"],
    ["ftp", "ftp://zoom.us/j/1"],
    ["localhost", "http://localhost:8080/x"],
    ["localhost with a trailing dot", "http://LOCALHOST./x"],
    ["a .localhost name", "http://app.localhost/x"],
    ["the all-zero address", "http://0.0.0.0/x"],
    ["loopback", "http://127.0.0.2/x"],
    ["loopback written as a number", "http://2130706433/x"],
    ["10/8", "http://10.1.2.3/x"],
    ["192.168/16", "https://192.168.1.20/x"],
    ["172.16/12", "https://172.16.0.1/x"],
    ["172.31", "https://172.31.255.255/x"],
    ["link-local 169.254/16", "http://169.254.169.254/latest/meta-data"],
    ["IPv6 loopback", "http://[::1]/x"],
    ["IPv6 unspecified address", "http://[::]/x"],
    ["IPv6 unspecified address, written out", "http://[0:0:0:0:0:0:0:0]:8080/x"],
    ["IPv6 unique-local fc", "http://[fc12::1]/x"],
    ["IPv6 unique-local fd", "http://[fd00:1::1]/x"],
    ["IPv6 link-local", "http://[FE80::1]/x"],
    ["IPv4-mapped IPv6", "http://[::ffff:127.0.0.1]/x"],
    ["IPv4-mapped public IPv6", "http://[::ffff:8.8.8.8]/x"],
    ["an unparsable URL", "https://exa mple.com/x"],
    // The parser drops tabs and line breaks, but the shell refuses to open such a link.
    ["a line break", "https://zoom.us/j/1\n23"],
    ["a tab", "https://zoom.us/j/\t123"],
    ["a carriage return at the end", "https://zoom.us/j/123\r"],
    ["a delete character", "https://zoom.us/j/1\u007f"],
    // Special-purpose addresses, each refused like its plain form.
    ["IPv4-compatible loopback", "http://[::127.0.0.1]/x"],
    ["NAT64 loopback", "http://[64:ff9b::127.0.0.1]/x"],
    ["NAT64 private address", "http://[64:ff9b::10.0.0.1]/x"],
    ["IPv6 site-local", "http://[fec0::1]/x"],
    ["IPv6 link-local at the top of its range", "http://[febf::1]/x"],
    ["this network 0/8", "http://0.1.2.3/x"],
    ["shared address space 100.64/10", "http://100.64.0.1/x"],
    ["shared address space at its top", "http://100.127.255.255/x"],
  ])("refuses %s", (_name, url) => expect(safeMeetingUrl({ meeting_url: url })).toBeNull());

  it.each([null, undefined, "https://zoom.us/j/1", ["https://zoom.us"], { meeting_url: 42 }, {}])(
    "refuses metadata %j",
    (metadata) => expect(safeMeetingUrl(metadata)).toBeNull(),
  );
});

describe("meeting links in labels and titles", () => {
  it("labels a link by its host, or by itself when it does not parse", () => {
    expect(meetingLinkHostLabel("https://us02web.zoom.us/j/1")).toBe("us02web.zoom.us");
    expect(meetingLinkHostLabel("not a url")).toBe("not a url");
  });

  it.each([
    [{ meetingUrl: "https://example.com/room", title: "Lunch" }, true],
    [{ meetingUrl: null, title: "Intro", notes: "Dial in: https://ACME.zoom.us/j/99" }, true],
    [{ title: "Design review on meet.google.com" }, true],
    [{ title: "x", notes: "teams.live.com/meet/123" }, true],
    [{ title: "Sync", notes: "https://gotomeet.me/acme" }, true],
    [{ title: "Zoom in on the numbers" }, false],
    [{ title: "Walk around.company campus" }, false],
    [{ title: "Dentist", notes: null }, false],
  ])("%j looks like an online meeting: %s", (event, expected) => expect(looksLikeOnlineMeeting(event)).toBe(expected));
});

describe("calendar storage", () => {
  it.each([
    ["day", "day"],
    ["month", "month"],
    ["week", "week"],
    ["year", "week"],
    [null, "week"],
  ])("view %j reads as %s", (stored, view) => expect(parseCalendarView(stored)).toBe(view));

  const all = ["recording", "velmor", "google", "outlook"];
  it.each([
    [null, all],
    ["not json", all],
    ['{"velmor":true}', all],
    ["[]", all],
    ['["teams","icloud"]', all],
    ['["google","teams","velmor"]', ["google", "velmor"]],
  ])("sources %j read as %j", (stored, sources) => expect([...parseCalendarSources(stored)].sort()).toEqual([...sources].sort()));
});
