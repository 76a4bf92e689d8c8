// Which page the window shows, counted: every change of path starts a new visit. A request
// that belongs to the page it was made on (a quick start) notes the visit, so that a page
// shown later can tell it was asked elsewhere.
let visit = 0;

export function currentPageVisit(): number {
  return visit;
}

/** Called by the app root whenever the path changes, before the new page's effects run. */
export function notePageChange(): void {
  visit += 1;
}
