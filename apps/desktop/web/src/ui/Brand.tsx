/** The square logo. */
export function BrandMark({ size = 32, className }: { size?: number; className?: string }) {
  return <img src="/velmor_mark.png" alt="Velmor" width={size} height={size} className={className} />;
}

/** The horizontal logo. */
export function BrandWordmark({ height = 32, className }: { height?: number; className?: string }) {
  return <img src="/velmor_horizontal.png" alt="Velmor" style={{ height }} className={className} />;
}
