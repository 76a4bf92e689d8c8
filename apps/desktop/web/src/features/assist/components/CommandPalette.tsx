import { ArrowRight } from "lucide-react";
import { useEffect, useMemo, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { useUserPastGates } from "../../../stores/accountGates";
import { Dialog, DialogContent, DialogTitle, ReadFailure } from "../../../ui";
import { useAskDrawerStore } from "../askDrawerStore";
import { handlePaletteShortcut, useCommandPaletteStore } from "../commandPaletteStore";
import { useAssistConnections } from "../connections";
import { groupEntries, paletteEntries, type PaletteEntry, type PaletteOffers } from "../paletteEntries";

/** The Cmd+K palette: actions, navigation and a search over meetings, documents and tasks. */
export function CommandPalette() {
  const { open, setOpen } = useCommandPaletteStore();
  const meetings = useAssistConnections((state) => state.meetings);
  const documents = useAssistConnections((state) => state.documents);
  const tasks = useAssistConnections((state) => state.tasks);
  const openNewRecording = useAssistConnections((state) => state.openNewRecording);
  const sendAndOpen = useAskDrawerStore((state) => state.sendAndOpen);
  const offers: PaletteOffers = {
    // A session still before its gates (the second step, the legal acceptance) is offered
    // nothing of the account.
    signedIn: useUserPastGates() !== null,
    record: useAssistConnections((state) => state.newRecordingShown),
    ask: useAskDrawerStore((state) => state.hosts > 0),
  };
  const navigate = useNavigate();
  const [input, setInput] = useState("");
  const [selected, setSelected] = useState(0);

  useEffect(() => {
    window.addEventListener("keydown", handlePaletteShortcut);
    return () => window.removeEventListener("keydown", handlePaletteShortcut);
  }, []);

  useEffect(() => {
    if (!open) return;
    setInput("");
    setSelected(0);
    if (!offers.signedIn) return;
    if (meetings.items.length === 0 || meetings.error) meetings.load();
    if (documents.items.length === 0 || documents.error) documents.load();
    // Only each opening loads; the loaders' identities do not matter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  // With a query the palette searches the lists: one not read says so, never "no such meeting".
  const unread =
    input.trim() && offers.signedIn
      ? ([
          ["meetings", meetings],
          ["documents", documents],
          ["tasks", tasks],
        ] as const).filter(([, list]) => list.error !== null || !list.loaded)
      : [];

  const entries = useMemo(
    () => paletteEntries(input, { meetings: meetings.items, documents: documents.items, tasks: tasks.items }, offers),
    // The offers by value: a new object every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [input, meetings.items, documents.items, tasks.items, offers.signedIn, offers.record, offers.ask],
  );

  const run = (entry: PaletteEntry | undefined) => {
    if (!entry) return;
    if (entry.to) navigate(entry.to);
    if (entry.ask) sendAndOpen(entry.ask);
    if (entry.opensNewRecording) openNewRecording();
    setOpen(false);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setSelected((index) => Math.min(index + 1, entries.length - 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setSelected((index) => Math.max(index - 1, 0));
    } else if (event.key === "Enter") {
      event.preventDefault();
      run(entries[selected]);
    }
  };

  let position = -1;
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent hideClose className="max-w-xl p-0" aria-describedby={undefined}>
        <DialogTitle className="sr-only">Command palette</DialogTitle>
        <div className="flex items-center gap-2 border-b border-border px-4 py-3">
          <input
            autoFocus
            className="flex-1 bg-transparent text-sm outline-none"
            placeholder="Search meetings, people, docs, tasks… or type to Ask Velmor"
            value={input}
            onChange={(event) => {
              setInput(event.target.value);
              setSelected(0);
            }}
            onKeyDown={onKeyDown}
          />
          <kbd className="text-xs text-muted">esc</kbd>
        </div>
        <div className="max-h-96 overflow-y-auto p-2" role="listbox">
          {entries.length === 0 && unread.length === 0 && <p className="px-2 py-6 text-center text-sm text-muted">No matches</p>}
          {groupEntries(entries).map(([category, group]) => (
            <div key={category} className="mb-2">
              <p className="px-2 py-1 text-xs font-medium text-muted">{category}</p>
              {group.map((entry) => {
                position += 1;
                const index = position;
                const isSelected = index === selected;
                return (
                  <div
                    key={entry.id}
                    role="option"
                    aria-selected={isSelected}
                    className={`flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm ${isSelected ? "bg-accent/15" : ""}`}
                    onMouseEnter={() => setSelected(index)}
                    onClick={() => run(entry)}
                  >
                    <div className="min-w-0 flex-1">
                      <p className="truncate">{entry.title}</p>
                      {entry.subtitle && <p className="truncate text-xs text-muted">{entry.subtitle}</p>}
                    </div>
                    {isSelected && <ArrowRight className="h-4 w-4 text-muted" aria-hidden />}
                  </div>
                );
              })}
            </div>
          ))}
        </div>
        {unread.length > 0 && (
          <div className="flex flex-col gap-2 border-t border-border p-2">
            {unread.map(([noun, list]) =>
              list.error !== null ? (
                <ReadFailure key={noun} compact title={`Couldn't load ${noun}`} reason={list.error} retry={list.load} />
              ) : (
                <p key={noun} className="px-2 text-xs text-muted">
                  Loading {noun}…
                </p>
              ),
            )}
          </div>
        )}
        <div className="flex gap-4 border-t border-border px-4 py-2 text-xs text-muted">
          <span>
            <kbd>↑↓</kbd> navigate
          </span>
          <span>
            <kbd>↵</kbd> select
          </span>
          <span className="ml-auto">
            <kbd>Cmd+K</kbd>
          </span>
        </div>
      </DialogContent>
    </Dialog>
  );
}
