// Making the PDF files that Qt writes searchable.
#pragma once

class QString;

namespace morvel::reports {

// Mends the text layer of a PDF file that Qt has written. Where a character shares its glyph with a radical
// (人, 生, 长), Qt records the radical, and a search for the character fails. The pages stay as they are.
void makeSearchable(const QString& pdfFile);

}  // namespace morvel::reports
