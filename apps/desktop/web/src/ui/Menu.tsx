import * as MenuPrimitive from "@radix-ui/react-dropdown-menu";
import { Check } from "lucide-react";
import { forwardRef, type ComponentPropsWithoutRef } from "react";
import { mergeClasses } from "../lib/mergeClasses";

/** A dropdown menu: `Menu`, `MenuTrigger`, `MenuContent` and its items. */
export const Menu = MenuPrimitive.Root;
export const MenuTrigger = MenuPrimitive.Trigger;
export const MenuGroup = MenuPrimitive.Group;

export const MenuContent = forwardRef<HTMLDivElement, ComponentPropsWithoutRef<typeof MenuPrimitive.Content>>(
  function MenuContent({ align = "end", sideOffset = 6, className, ...props }, ref) {
    return (
      <MenuPrimitive.Portal>
        <MenuPrimitive.Content
          ref={ref}
          align={align}
          sideOffset={sideOffset}
          className={mergeClasses(
            "z-50 min-w-44 rounded-lg border border-border bg-surface p-1 text-sm shadow-lg focus:outline-none",
            className,
          )}
          {...props}
        />
      </MenuPrimitive.Portal>
    );
  },
);

const itemClasses =
  "flex cursor-default select-none items-center gap-2 rounded-md px-2 py-1.5 outline-none data-[highlighted]:bg-surface-raised data-[disabled]:opacity-50";

export const MenuItem = forwardRef<
  HTMLDivElement,
  ComponentPropsWithoutRef<typeof MenuPrimitive.Item> & { destructive?: boolean }
>(function MenuItem({ className, destructive, ...props }, ref) {
  return <MenuPrimitive.Item ref={ref} className={mergeClasses(itemClasses, destructive && "text-danger", className)} {...props} />;
});

export const MenuCheckboxItem = forwardRef<HTMLDivElement, ComponentPropsWithoutRef<typeof MenuPrimitive.CheckboxItem>>(
  function MenuCheckboxItem({ className, children, ...props }, ref) {
    return (
      <MenuPrimitive.CheckboxItem ref={ref} className={mergeClasses(itemClasses, "pl-7 relative", className)} {...props}>
        <MenuPrimitive.ItemIndicator className="absolute left-2">
          <Check className="h-3.5 w-3.5" aria-hidden />
        </MenuPrimitive.ItemIndicator>
        {children}
      </MenuPrimitive.CheckboxItem>
    );
  },
);

export function MenuLabel({ className, ...props }: ComponentPropsWithoutRef<typeof MenuPrimitive.Label>) {
  return <MenuPrimitive.Label className={mergeClasses("px-2 py-1 text-xs font-medium text-muted", className)} {...props} />;
}

export function MenuSeparator({ className, ...props }: ComponentPropsWithoutRef<typeof MenuPrimitive.Separator>) {
  return <MenuPrimitive.Separator className={mergeClasses("my-1 h-px bg-border", className)} {...props} />;
}
