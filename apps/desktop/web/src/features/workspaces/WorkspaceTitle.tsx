// The people page's title, which the owner can rename in place.
import { Pencil } from "lucide-react";
import { useRef, useState } from "react";
import { errorMessage } from "../../backend/errors";
import { Toasts } from "../../stores/toastStore";
import { Button, Input, Tooltip } from "../../ui";
import { renameWorkspace } from "./workspaceApi";
import { useWorkspaceStore } from "./workspaceStore";
import type { Workspace } from "./types";

export function WorkspaceTitle({ workspace, canRename }: { workspace: Workspace; canRename: boolean }) {
  const [name, setName] = useState(workspace.name);
  const [draft, setDraft] = useState<string | null>(null);
  // Ends the edit once: the blur that follows Enter or Escape must not save again.
  const editing = useRef(false);

  function edit() {
    editing.current = true;
    setDraft(name);
  }

  function cancel() {
    editing.current = false;
    setDraft(null);
  }

  async function save() {
    if (!editing.current || draft === null) return;
    editing.current = false;
    const next = draft.trim();
    setDraft(null);
    if (!next || next === name) return;
    const previous = name;
    setName(next);
    try {
      await renameWorkspace(workspace.id, next);
      void useWorkspaceStore.getState().load(true);
      Toasts.success("Workspace renamed", `Now "${next}".`);
    } catch (error) {
      setName(previous);
      Toasts.error("Couldn't rename", errorMessage(error));
    }
  }

  if (draft !== null) {
    return (
      <Input
        autoFocus
        aria-label="Workspace name"
        className="max-w-sm text-xl font-semibold"
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={() => void save()}
        onKeyDown={(event) => {
          if (event.key === "Enter") void save();
          if (event.key === "Escape") cancel();
        }}
      />
    );
  }
  return (
    <div className="flex items-center gap-2">
      <h1 className="text-xl font-semibold">{name}</h1>
      {canRename && (
        <Tooltip content="Rename workspace">
          <Button variant="ghost" size="iconSm" aria-label="Rename workspace" onClick={edit}>
            <Pencil className="h-3.5 w-3.5" aria-hidden />
          </Button>
        </Tooltip>
      )}
    </div>
  );
}
