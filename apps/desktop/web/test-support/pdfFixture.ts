// A small, valid one-page PDF form for tests: a title line and one text field per name
// (an AcroForm widget whose "/T" is the name), with a correct cross-reference table.

function escapePdfText(text: string): string {
  return text.replace(/[\\()]/g, (character) => `\\${character}`);
}

export function pdfFormFixture(title: string, fieldNames: readonly string[]): Uint8Array<ArrayBuffer> {
  const objects: string[] = [];
  const fieldIds = fieldNames.map((_, index) => 6 + index);
  objects[1] = `<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [${fieldIds.map((id) => `${id} 0 R`).join(" ")}] >> >>`;
  objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  objects[3] =
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> ` +
    `/Contents 5 0 R /Annots [${fieldIds.map((id) => `${id} 0 R`).join(" ")}] >>`;
  objects[4] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const lines = [title, ...fieldNames].map((line, index) => `BT /F1 ${index === 0 ? 18 : 11} Tf 72 ${720 - index * 40} Td (${escapePdfText(line)}) Tj ET`);
  const stream = lines.join("\n");
  objects[5] = `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`;
  fieldNames.forEach((name, index) => {
    const y = 700 - index * 40 - 22;
    objects[6 + index] = `<< /Type /Annot /Subtype /Widget /FT /Tx /T (${escapePdfText(name)}) /Rect [72 ${y} 340 ${y + 16}] /P 3 0 R /F 4 >>`;
  });

  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  for (let id = 1; id < objects.length; id++) {
    offsets[id] = body.length;
    body += `${id} 0 obj\n${objects[id]}\nendobj\n`;
  }
  const xrefAt = body.length;
  body += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id++) body += `${String(offsets[id]).padStart(10, "0")} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xrefAt}\n%%EOF\n`;
  return new TextEncoder().encode(body);
}
