// Suggestions for a recipient field: asked for a moment after the typing (or the list of
// addresses) last changed; an answer that a newer change overtook is thrown away.
import { useEffect, useRef, useState } from "react";
import { hasAddress } from "./addresses";
import { suggestRecipients, type RecipientSuggestion } from "./emailBackend";

export const SUGGEST_DELAY_MS = 140;
const SUGGESTION_LIMIT = 8;

export function useRecipientSuggestions(typed: string, addresses: readonly string[]) {
  const [suggestions, setSuggestions] = useState<RecipientSuggestion[]>([]);
  const [highlight, setHighlight] = useState(0);
  const latest = useRef(0);

  useEffect(() => {
    const request = ++latest.current;
    const timer = window.setTimeout(() => {
      void suggestRecipients(typed.trim(), SUGGESTION_LIMIT).then((found) => {
        if (request !== latest.current) return;
        setSuggestions(found.filter((suggestion) => !hasAddress(addresses, suggestion.email)));
        setHighlight(0);
      });
    }, SUGGEST_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [typed, addresses]);

  /** Forgets the shown suggestions (and any answer still on its way). */
  function clear() {
    latest.current++;
    setSuggestions([]);
    setHighlight(0);
  }

  return { suggestions, highlight, setHighlight, clear };
}
