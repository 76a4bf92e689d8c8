// An answer belongs to the user, page or subject its work was started for. Work takes a
// token when it starts; when its answer arrives, it is applied only while that token still
// holds. A store resets its guard whenever its user changes, so nothing started for an
// earlier user ever lands in the next one's state.

/** True while the work that took it may still apply its answer. */
export type StillCurrent = () => boolean;

export interface AnswerGuard {
  /**
   * For work of which only the newest counts (a list load): holds until the next `latest`
   * or `reset`.
   */
  latest: () => StillCurrent;
  /**
   * For work that may overlap with more of its kind (a create, a single-row read): holds
   * until the next `reset`.
   */
  owner: () => StillCurrent;
  /** Voids every token taken so far: the user or the subject changed. */
  reset: () => void;
}

export function answerGuard(): AnswerGuard {
  let epoch = 0;
  let newest = 0;
  return {
    latest: () => {
      const mine = ++newest;
      const at = epoch;
      return () => mine === newest && at === epoch;
    },
    owner: () => {
      const at = epoch;
      return () => at === epoch;
    },
    reset: () => {
      epoch++;
      newest++;
    },
  };
}
