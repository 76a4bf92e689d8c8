// The address field of the people page: typed and pasted text turns into chips.
import { X } from "lucide-react";
import type { ClipboardEvent, KeyboardEvent } from "react";
import { mergeClasses } from "../../lib/mergeClasses";
import { Tooltip } from "../../ui";
import { addInviteChips, hasSeparator, isValidInviteEmail } from "./invites";

interface Props {
  chips: string[];
  onChipsChange: (chips: string[]) => void;
  text: string;
  onTextChange: (text: string) => void;
  disabled?: boolean;
}

export function InviteChipField({ chips, onChipsChange, text, onTextChange, disabled }: Props) {
  function commit(more: string) {
    onChipsChange(addInviteChips(chips, more));
    onTextChange("");
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === "Enter" || event.key === "," || event.key === ";") {
      event.preventDefault();
      commit(text);
    } else if (event.key === "Backspace" && text === "" && chips.length > 0) {
      event.preventDefault();
      onChipsChange(chips.slice(0, -1));
    }
  }

  function onPaste(event: ClipboardEvent<HTMLInputElement>) {
    const pasted = event.clipboardData.getData("text");
    if (!hasSeparator(pasted)) return;
    event.preventDefault();
    onChipsChange(addInviteChips(chips, pasted));
  }

  return (
    <div className="flex min-h-9 flex-wrap items-center gap-1.5 rounded-md border border-border bg-background px-2 py-1.5">
      {chips.map((chip) => {
        const valid = isValidInviteEmail(chip);
        const body = (
          <span
            data-testid="invite-chip"
            data-valid={valid}
            className={mergeClasses(
              "inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs",
              valid ? "bg-surface-raised" : "bg-danger/20 text-danger",
            )}
          >
            {chip}
            <button
              type="button"
              aria-label={`Remove ${chip}`}
              className="rounded-full hover:text-foreground"
              onClick={() => onChipsChange(chips.filter((other) => other !== chip))}
            >
              <X className="h-3 w-3" aria-hidden />
            </button>
          </span>
        );
        return valid ? (
          <span key={chip}>{body}</span>
        ) : (
          <Tooltip key={chip} content="Doesn't look like an email">
            {body}
          </Tooltip>
        );
      })}
      <input
        aria-label="Email addresses"
        className="min-w-[12rem] flex-1 bg-transparent text-sm outline-none placeholder:text-muted"
        placeholder={chips.length > 0 ? "Add another…" : "name@company.com"}
        value={text}
        disabled={disabled}
        onChange={(event) => onTextChange(event.target.value)}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
        onBlur={() => text.trim() && commit(text)}
      />
    </div>
  );
}
