// A field of e-mail addresses shown as chips: typed addresses are committed with Enter, ","
// or ";" (or by leaving the field), and people the user has written to are suggested.
import { X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { mergeClasses } from "../../lib/mergeClasses";
import { committedAddress, withAddress } from "./addresses";
import { useRecipientSuggestions } from "./useRecipientSuggestions";

/** Leaving the field closes the list only after a pointer has had the time to choose in it. */
const CLOSE_AFTER_BLUR_MS = 120;

export interface RecipientFieldProps {
  id: string;
  label: string;
  addresses: string[];
  onChange: (addresses: string[]) => void;
  placeholder?: string;
  hint?: string;
  disabled?: boolean;
}

export function RecipientField({ id, label, addresses, onChange, placeholder, hint, disabled }: RecipientFieldProps) {
  const [typed, setTyped] = useState("");
  const [listOpen, setListOpen] = useState(false);
  const { suggestions, highlight, setHighlight, clear } = useRecipientSuggestions(typed, addresses);
  const closeTimer = useRef<number | undefined>(undefined);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => () => window.clearTimeout(closeTimer.current), []);

  function commit(text: string) {
    const address = committedAddress(text);
    if (address) onChange(withAddress(addresses, address));
    setTyped("");
    clear();
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    const shown = listOpen && suggestions.length > 0;
    if (event.key === "ArrowDown" && shown) {
      event.preventDefault();
      setHighlight(Math.min(highlight + 1, suggestions.length - 1));
    } else if (event.key === "ArrowUp" && shown) {
      event.preventDefault();
      setHighlight(Math.max(highlight - 1, 0));
    } else if (event.key === "Enter" || event.key === "," || event.key === ";") {
      event.preventDefault();
      const chosen = event.key === "Enter" && shown ? suggestions[highlight] : undefined;
      commit(chosen ? chosen.email : typed);
    } else if (event.key === "Backspace" && typed === "" && addresses.length > 0) {
      onChange(addresses.slice(0, -1));
    }
  }

  return (
    <div className="space-y-1">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      {hint && <p className="text-xs text-muted">{hint}</p>}
      <div className="relative">
        <div
          className={mergeClasses(
            "flex min-h-9 w-full flex-wrap items-center gap-1 rounded-md border border-border bg-background px-2 py-1",
            "focus-within:ring-2 focus-within:ring-accent/60",
            disabled && "opacity-50",
          )}
          onClick={() => input.current?.focus()}
        >
          {addresses.map((address) => (
            <span key={address} className="inline-flex items-center gap-1 rounded-full bg-surface-raised px-2 py-0.5 text-xs">
              {address}
              <button
                type="button"
                aria-label={`Remove ${address}`}
                disabled={disabled}
                className="text-muted hover:text-foreground"
                onClick={() => onChange(addresses.filter((entry) => entry !== address))}
              >
                <X className="h-3 w-3" aria-hidden />
              </button>
            </span>
          ))}
          <input
            ref={input}
            id={id}
            value={typed}
            placeholder={addresses.length === 0 ? placeholder : undefined}
            autoComplete="off"
            disabled={disabled}
            role="combobox"
            aria-expanded={listOpen && suggestions.length > 0}
            aria-controls={`${id}-suggestions`}
            className="h-7 min-w-[8rem] flex-1 bg-transparent text-sm outline-none placeholder:text-muted/70"
            onChange={(event) => {
              setTyped(event.target.value);
              setListOpen(true);
            }}
            onFocus={() => {
              window.clearTimeout(closeTimer.current);
              setListOpen(true);
            }}
            onBlur={() => {
              commit(typed);
              closeTimer.current = window.setTimeout(() => setListOpen(false), CLOSE_AFTER_BLUR_MS);
            }}
            onKeyDown={onKeyDown}
          />
        </div>
        {listOpen && suggestions.length > 0 && (
          <ul
            id={`${id}-suggestions`}
            role="listbox"
            aria-label={`${label} suggestions`}
            className="absolute z-50 mt-1 max-h-64 w-full overflow-auto rounded-md border border-border bg-surface py-1 shadow-lg"
          >
            {suggestions.map((suggestion, index) => (
              <li
                key={suggestion.email}
                role="option"
                aria-selected={index === highlight}
                className={mergeClasses(
                  "flex cursor-pointer items-baseline gap-2 px-3 py-1.5 text-sm",
                  index === highlight && "bg-surface-raised",
                )}
                onMouseEnter={() => setHighlight(index)}
                // Chosen before the field loses its focus: the field keeps it and stays open.
                onMouseDown={(event) => {
                  event.preventDefault();
                  window.clearTimeout(closeTimer.current);
                  commit(suggestion.email);
                  input.current?.focus();
                }}
              >
                {suggestion.displayName && <span className="font-medium">{suggestion.displayName}</span>}
                <span className="text-muted">{suggestion.email}</span>
                {suggestion.source && <span className="ml-auto text-xs text-muted [font-variant-caps:all-small-caps]">{suggestion.source}</span>}
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
