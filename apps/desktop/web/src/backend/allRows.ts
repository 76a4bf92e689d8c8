// Reads that must see every row: a hosted backend caps how many rows one request answers
// (a thousand by default), and a long meeting has more transcript rows than that, a busy
// knowledge base more mentions, a long-used calendar more events.
import { errorMessage } from "./errors";

/** One request of a paged read: the rows from `from` to `to`, both included. */
export type PageRead = (from: number, to: number) => PromiseLike<{ data: unknown[] | null; error: unknown }>;

export const ROWS_PAGE = 1000;

export interface AllRowsOptions {
  /** The most rows the read wants (a list shown up to a bound); none: every row. */
  most?: number;
  pageSize?: number;
}

/**
 * Every row of a read (up to `most`), page by page. A backend may answer fewer rows than
 * asked for, so only an empty page (or `most` reached) ends the read; a failed page fails
 * the whole read with its reason. The read must be ordered on something unique enough
 * that its pages neither skip nor repeat rows.
 */
export async function readAllRows<T>(page: PageRead, options: AllRowsOptions = {}): Promise<T[]> {
  const { most = Infinity, pageSize = ROWS_PAGE } = options;
  const rows: T[] = [];
  while (rows.length < most) {
    const to = Math.min(rows.length + pageSize, most) - 1;
    const { data, error } = await page(rows.length, to);
    if (error) throw new Error(errorMessage(error));
    const got = (data ?? []) as T[];
    if (got.length === 0) return rows;
    rows.push(...got);
  }
  return rows.slice(0, most);
}
