import { useEffect, useState } from "react";
import { answerGuard, type AnswerGuard } from "./lateAnswers";

/**
 * An `AnswerGuard` for work a component starts about `subject` (the event it shows, the
 * workspace, the link it opened): every token taken so far is voided when the subject
 * changes and when the component goes away, so a late answer never lands on the next
 * subject or on nothing.
 */
export function useAnswerGuard(subject: unknown): AnswerGuard {
  const [guard] = useState(answerGuard);
  useEffect(() => guard.reset, [guard, subject]);
  return guard;
}
