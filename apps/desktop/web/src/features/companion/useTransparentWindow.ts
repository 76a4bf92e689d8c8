import { useEffect } from "react";

/** While the page is shown, its root element and body let the (transparent) window show through. */
export function useTransparentWindow(): void {
  useEffect(() => {
    const elements = [document.documentElement, document.body];
    const previous = elements.map((element) => element.style.background);
    elements.forEach((element) => (element.style.background = "transparent"));
    return () => elements.forEach((element, index) => (element.style.background = previous[index]));
  }, []);
}
