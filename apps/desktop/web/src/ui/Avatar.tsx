import * as AvatarPrimitive from "@radix-ui/react-avatar";
import { mergeClasses } from "../lib/mergeClasses";

export interface AvatarProps {
  src?: string | null;
  initials: string;
  alt?: string;
  className?: string;
}

/** A round picture that falls back to initials while it loads or when it fails. */
export function Avatar({ src, initials, alt = "", className }: AvatarProps) {
  return (
    <AvatarPrimitive.Root
      className={mergeClasses("relative flex h-8 w-8 shrink-0 overflow-hidden rounded-full", className)}
    >
      {src && <AvatarPrimitive.Image src={src} alt={alt} className="h-full w-full object-cover" />}
      <AvatarPrimitive.Fallback className="flex h-full w-full items-center justify-center bg-accent/25 text-xs font-semibold">
        {initials}
      </AvatarPrimitive.Fallback>
    </AvatarPrimitive.Root>
  );
}
