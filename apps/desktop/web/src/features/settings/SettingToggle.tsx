import { useId, useState } from "react";
import { Switch } from "../../ui";

interface SettingToggleProps {
  label: string;
  description: string;
  defaultChecked: boolean;
}

/** A labelled switch whose state lives only in the row: nothing is stored. */
export function SettingToggle({ label, description, defaultChecked }: SettingToggleProps) {
  const [checked, setChecked] = useState(defaultChecked);
  return <SettingRow label={label} description={description} checked={checked} onCheckedChange={setChecked} />;
}

interface SettingRowProps {
  label: string;
  description: string;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  disabled?: boolean;
}

export function SettingRow({ label, description, checked, onCheckedChange, disabled }: SettingRowProps) {
  const id = useId();
  return (
    <div className="flex items-start justify-between gap-4 py-3">
      <div>
        <label htmlFor={id} className="text-sm font-medium">
          {label}
        </label>
        <p className="text-sm text-muted">{description}</p>
      </div>
      <Switch id={id} aria-label={label} checked={checked} onCheckedChange={onCheckedChange} disabled={disabled} />
    </div>
  );
}
