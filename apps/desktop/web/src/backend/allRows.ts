// Reads that must see every row: a hosted backend caps how many rows one request answers
// (a thousand by default), and a long meeting has more transcript rows than that.
import { errorMessage } from "./errors";

/** One request of a paged read: the rows from `from` to `to`, both included. */
export type PageRead = (from: number, to: number) => PromiseLike<{ data: unknown[] | null; error: unknown }>;

export const ROWS_PAGE = 1000;

/**
 * Every row of a read, page by page. A backend may answer fewer rows than asked for, so
 * only an empty page ends the read; a failed page fails the whole read with its reason.
 */
export async function readAllRows<T>(page: PageRead, pageSize = ROWS_PAGE): Promise<T[]> {
  const rows: T[] = [];
  for (;;) {
    const { data, error } = await page(rows.length, rows.length + pageSize - 1);
    if (error) throw new Error(errorMessage(error));
    const got = (data ?? []) as T[];
    if (got.length === 0) return rows;
    rows.push(...got);
  }
}
