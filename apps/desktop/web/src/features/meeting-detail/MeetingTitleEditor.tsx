import { useEffect, useRef, useState } from "react";

/** The meeting title as a button; editing commits on Enter or leaving, Escape cancels. */
export function MeetingTitleEditor({ title, onRename }: { title: string | null; onRename: (title: string) => void }) {
  const current = title || "Untitled meeting";
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState(current);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!editing) setValue(current);
  }, [current, editing]);
  useEffect(() => {
    if (editing) input.current?.select();
  }, [editing]);

  function commit() {
    const next = value.trim();
    setEditing(false);
    // The shown placeholder of an untitled meeting is no title to save.
    if (next && next !== (title ?? "") && next !== current) onRename(next);
    else setValue(current);
  }

  if (!editing) {
    return (
      <button type="button" title="Rename meeting" className="text-left text-2xl font-semibold" onClick={() => setEditing(true)}>
        {current}
      </button>
    );
  }
  return (
    <input
      ref={input}
      aria-label="Meeting title"
      maxLength={200}
      className="w-full rounded-md border border-border bg-surface px-2 py-1 text-2xl font-semibold"
      value={value}
      onChange={(e) => setValue(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter") commit();
        if (e.key === "Escape") {
          setValue(current);
          setEditing(false);
        }
      }}
    />
  );
}
