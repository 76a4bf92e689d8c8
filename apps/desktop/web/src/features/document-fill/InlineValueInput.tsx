import { useRef, useState } from "react";
import { Input } from "../../ui";

export interface InlineValueInputProps {
  placeholder: string;
  initial?: string;
  /** Called once with the trimmed text when it is not empty. */
  onSave: (value: string) => void;
  /** Called once when the input closes, saved or not. */
  onClose: () => void;
}

/** A one-line value: Enter or leaving saves the trimmed text; empty text or Escape just closes. */
export function InlineValueInput({ placeholder, initial = "", onSave, onClose }: InlineValueInputProps) {
  const [text, setText] = useState(initial);
  const finished = useRef(false);
  function finish(save: boolean) {
    if (finished.current) return;
    finished.current = true;
    const value = text.trim();
    if (save && value) onSave(value);
    onClose();
  }
  return (
    <Input
      autoFocus
      className="h-8"
      placeholder={placeholder}
      aria-label={placeholder}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") finish(true);
        if (event.key === "Escape") {
          event.stopPropagation();
          finish(false);
        }
      }}
      onBlur={() => finish(true)}
    />
  );
}
