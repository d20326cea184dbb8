// Stored text is GBK, and widths count its bytes: one for ASCII, two for anything else.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace morvel::gbk {

// Throws an Error that shows the first character that GBK lacks.
std::string encode(QStringView text);
bool canEncode(QStringView text);
// For reports, which must not fail: a character that GBK lacks becomes "?".
std::string encodeLossy(QString text);

// Bytes that are not GBK become U+FFFD.
QString decode(std::string_view bytes);
// What decode() would make of the bytes, found without making it: whether some are no GBK, and whether it
// holds a control character.
struct Faults {
    bool undecodable = false;
    bool control = false;
};
Faults faultsOf(std::string_view bytes);

// Text from a file, fit for a message: a control character, a mark that turns the text's direction and half
// of a surrogate pair without its other half show as "?".
QString printable(QString text);
// The same for the GBK bytes of such a text, with the bytes of its characters of two bytes left alone. GBK
// holds no direction mark and no surrogate.
std::string printableBytes(std::string_view bytes);

int length(QStringView text);

// The longest beginning that fits `width` bytes; never half a character.
std::string_view cut(std::string_view bytes, int width);
QString cut(const QString& text, int width);

// Cut, then filled with blanks to exactly `width` bytes.
QString padded(const QString& text, int width);

// Without trailing blanks.
constexpr std::string_view trimmed(std::string_view bytes) {
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) {
        bytes.remove_suffix(1);
    }
    return bytes;
}

}  // namespace morvel::gbk
