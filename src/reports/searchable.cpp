/*
 * Overwrites radical codes in a PDF's glyph maps, in place, with those of characters that have the
 * same glyph in the text font. The table of such twins is built on the first call and kept for
 * later ones.
 */
#include "reports/searchable.h"

#include <QFile>
#include <QHash>
#include <QRawFont>
#include <algorithm>

#include "reports/type.h"

namespace morvel::reports {
namespace {

constexpr int kCodeLength = 6;  // "<4EBA>"

// Both ranges used here have four hexadecimal digits, which gives the six bytes of kCodeLength.
QByteArray codeOf(char16_t letter) {
    return QByteArray("<" + QByteArray::number(letter, 16).toUpper() + ">");
}

// From the codes of radicals to those of the characters that look the same.
QHash<QByteArray, QByteArray> findTwins() {
    const QRawFont font = QRawFont::fromFont(type::text(1));
    const auto glyphOf = [&font](char16_t letter) {
        return font.glyphIndexesForString(QChar(letter)).value(0);
    };
    QMultiHash<quint32, char16_t> radicals;
    for (char16_t radical = 0x2e80; radical <= 0x2fdf; ++radical) {
        // Glyph 0 stands for a character the font lacks; kept, it would pair all missing radicals
        // with all missing characters.
        if (const quint32 glyph = glyphOf(radical)) {
            radicals.insert(glyph, radical);
        }
    }
    QHash<QByteArray, QByteArray> twins;
    for (char16_t letter = 0x4e00; letter <= 0x9fff; ++letter) {
        for (const char16_t radical : radicals.values(glyphOf(letter))) {
            twins.insert(codeOf(radical), codeOf(letter));
        }
    }
    return twins;
}

}  // namespace

void makeSearchable(const QString& pdfFile) {
    static const QHash<QByteArray, QByteArray> twins = findTwins();
    QFile file(pdfFile);
    auto* bytes =
        reinterpret_cast<char*>(file.open(QIODevice::ReadWrite) ? file.map(0, file.size()) : nullptr);
    // A file that cannot be opened or mapped is left as it is, without an Error.
    if (!bytes) {
        return;
    }
    // The maps from glyphs to characters are not compressed, and one code is as long as another.
    const QByteArrayView pdf(bytes, file.size());
    for (qsizetype at = 0; (at = pdf.indexOf("beginbfrange", at)) >= 0; ++at) {
        for (const qsizetype end = pdf.indexOf("endbfrange", at); at + kCodeLength < end; ++at) {
            if (pdf[at] == '<') {
                // A code without a twin yields an empty array, so nothing is copied. A twin has
                // the same length, so no byte of the file moves.
                std::ranges::copy(twins.value(pdf.sliced(at, kCodeLength).toByteArray()), bytes + at);
            }
        }
    }
}

}  // namespace morvel::reports
