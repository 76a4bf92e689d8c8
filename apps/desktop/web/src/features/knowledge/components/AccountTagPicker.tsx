import { Building2, X } from "lucide-react";
import { useEffect, useState, type KeyboardEvent } from "react";
import { errorMessage } from "../../../backend/errors";
import { Toasts } from "../../../stores/toastStore";
import { Badge, Button, Input, ReadFailure, Tooltip } from "../../../ui";
import { ACCOUNT_DROPPED, useAccountStore, type Account } from "../accountStore";

const QUICK_PICKS = 5;

/** Up to five accounts whose name contains the typed text (any case); all while it is blank. */
export function accountQuickPicks(accounts: readonly Account[], typed: string): Account[] {
  const query = typed.trim().toLowerCase();
  return accounts.filter((account) => !query || account.name.toLowerCase().includes(query)).slice(0, QUICK_PICKS);
}

export interface AccountTagPickerProps {
  accountId: string | null;
  onChange: (accountId: string | null) => void;
  compact?: boolean;
}

/** Tags a meeting with an account of the user's (or one made on the spot by its name). */
export function AccountTagPicker({ accountId, onChange, compact = false }: AccountTagPickerProps) {
  const accounts = useAccountStore((state) => state.accounts);
  const isLoading = useAccountStore((state) => state.isLoading);
  const loadError = useAccountStore((state) => state.loadError);
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const [saving, setSaving] = useState(false);

  // Loaded once when nothing is there and nothing is on its way.
  useEffect(() => {
    const { accounts: known, isLoading: loading, load } = useAccountStore.getState();
    if (known.length === 0 && !loading) void load();
  }, []);

  const reload = () => void useAccountStore.getState().load();
  const tagged = accountId ? (accounts.find((account) => account.id === accountId) ?? null) : null;

  const stopEditing = () => {
    setEditing(false);
    setText("");
  };

  async function save(name: string) {
    const trimmed = name.trim();
    if (!trimmed) {
      stopEditing();
      return;
    }
    setSaving(true);
    try {
      const account = await useAccountStore.getState().upsertByName(trimmed);
      onChange(account.id);
      stopEditing();
    } catch (error) {
      // Overtaken by a change of user or workspace: nothing to tag, nothing to say.
      if (errorMessage(error) !== ACCOUNT_DROPPED) Toasts.error("Couldn't tag account", errorMessage(error));
    } finally {
      setSaving(false);
    }
  }

  if (editing) {
    const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key === "Enter") {
        event.preventDefault();
        void save(text);
      } else if (event.key === "Escape") stopEditing();
    };
    return (
      <div className="flex flex-col gap-2" data-testid="account-tag-picker">
        <div className="flex items-center gap-1">
          <Input autoFocus value={text} placeholder="Account or customer name…" disabled={saving} onChange={(event) => setText(event.target.value)} onKeyDown={onKey} />
          <Button size="sm" disabled={saving} onClick={() => void save(text)}>
            Save
          </Button>
          <Button variant="ghost" size="iconSm" aria-label="Cancel" disabled={saving} onClick={stopEditing}>
            <X className="h-4 w-4" aria-hidden />
          </Button>
        </div>
        {loadError && <ReadFailure compact title="Couldn't load your accounts" reason={loadError} retry={reload} />}
        {!loadError && !isLoading && (
          <div className="flex flex-wrap gap-1">
            {accountQuickPicks(accounts, text).map((account) => (
              <Button key={account.id} variant="outline" size="sm" disabled={saving} onClick={() => void save(account.name)}>
                {account.name}
              </Button>
            ))}
          </div>
        )}
      </div>
    );
  }

  if (!accountId) {
    return (
      <Button variant="outline" size="sm" data-testid="account-tag-picker" onClick={() => setEditing(true)}>
        <Building2 className="h-3 w-3" aria-hidden /> {compact ? "Tag account" : "Add account context"}
      </Button>
    );
  }

  return (
    <div className="flex items-center gap-1" data-testid="account-tag-picker">
      {!compact && <span className="text-xs text-muted">Account</span>}
      {tagged ? (
        <Tooltip content={`Tagged: ${tagged.name}`}>
          <Badge variant="secondary">{tagged.name}</Badge>
        </Tooltip>
      ) : loadError ? (
        // The list was not read: which account this is, is not known.
        <ReadFailure compact title="Couldn't load your accounts" reason={loadError} retry={reload} />
      ) : (
        // Tagged with an account this list does not hold (another workspace's, or one not
        // loaded): still tagged, so it is shown as such, with the way to change or remove it.
        <Tooltip content="This account isn't among the accounts of this workspace">
          <Badge variant="secondary">{isLoading ? "Loading…" : "Another account"}</Badge>
        </Tooltip>
      )}
      <Button variant="ghost" size="sm" onClick={() => setEditing(true)}>
        Change
      </Button>
      <Button variant="ghost" size="iconSm" aria-label="Remove account" onClick={() => onChange(null)}>
        <X className="h-4 w-4" aria-hidden />
      </Button>
    </div>
  );
}
