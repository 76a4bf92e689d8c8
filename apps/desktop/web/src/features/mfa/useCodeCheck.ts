import { useState } from "react";
import { Toasts } from "../../stores/toastStore";
import type { MfaResult } from "./mfaFactors";

/**
 * The code of a two-step form and its check: six digits, one check at a time; a failed
 * check is shown under `failureTitle` and clears the code for the next try.
 */
export function useCodeCheck(failureTitle: string) {
  const [code, setCode] = useState("");
  const [checking, setChecking] = useState(false);

  async function check(run: (code: string) => Promise<MfaResult>, onPassed: () => void) {
    if (code.length !== 6 || checking) return;
    setChecking(true);
    const result = await run(code);
    setChecking(false);
    if (!result.ok) {
      Toasts.error(failureTitle, result.error);
      setCode("");
      return;
    }
    onPassed();
  }

  return { code, setCode, checking, check };
}
