#include "store/gbk.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "store/error.h"

namespace morvel::gbk {
namespace {

constexpr int kFirstLead = 0x81;
constexpr int kLastLead = 0xFE;
constexpr int kFirstTrail = 0x40;
constexpr int kLastTrail = 0xFE;

// Both directions as plain arrays, 0 where there is no character: far quicker than a converter per field.
class CodeTables {
public:
    CodeTables() {
        QStringDecoder decoder("GBK");
        if (!decoder.isValid()) {
            throw Error("本机缺少 GBK 汉字编码的支持，请重新安装本系统。");
        }
        for (int lead = kFirstLead; lead <= kLastLead; ++lead) {
            for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
                const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
                add(static_cast<std::uint16_t>(lead << 8 | trail), decoder(QByteArrayView(pair, 2)));
            }
        }
        // A stored name may hold bytes that decode to nothing, and its school must stay usable.
        codes_[QChar::ReplacementCharacter] = code(u'？');
    }

    char16_t character(int code) const { return characters_[code]; }
    std::uint16_t code(QChar character) const { return codes_[character.unicode()]; }

private:
    // User-defined characters are left out: no other program would know what they mean.
    void add(std::uint16_t code, const QString& text) {
        if (text.size() == 1 && text[0].unicode() >= 0x80 && text[0] != QChar::ReplacementCharacter &&
            text[0].category() != QChar::Other_PrivateUse) {
            characters_[code] = text[0].unicode();
            codes_[text[0].unicode()] = code;
        }
    }

    std::vector<char16_t> characters_ = std::vector<char16_t>(0x10000);
    std::vector<std::uint16_t> codes_ = std::vector<std::uint16_t>(0x10000);
};

const CodeTables& tables() {
    static const CodeTables instance;
    return instance;
}

bool isLead(int byte) {
    return byte >= kFirstLead && byte <= kLastLead;
}

bool isTrail(int byte) {
    return byte >= kFirstTrail && byte <= kLastTrail && byte != 0x7F;
}

bool isAscii(QChar character) {
    return character.unicode() < 0x80;
}

}  // namespace

std::string encode(QStringView text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isAscii(text[i])) {
            bytes += text[i].toLatin1();
        } else if (const std::uint16_t code = tables().code(text[i])) {
            bytes += static_cast<char>(code >> 8);
            bytes += static_cast<char>(code);
        } else {
            const QStringView character = text.mid(i, text[i].isHighSurrogate() ? 2 : 1);
            throw Error(QString("“%1”不在 GBK 字符集中，无法保存，请改用别的字。").arg(character));
        }
    }
    return bytes;
}

bool canEncode(QStringView text) {
    return std::ranges::all_of(text, [](QChar c) { return isAscii(c) || tables().code(c) != 0; });
}

std::string encodeLossy(QString text) {
    for (QChar& character : text) {
        character = canEncode(QStringView(&character, 1)) ? character : u'?';
    }
    return encode(text);
}

QString decode(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            *out++ = QChar(lead);
            continue;
        }
        const auto trail = static_cast<unsigned char>(i + 1 < bytes.size() ? bytes[i + 1] : 0);
        const char16_t character = tables().character(lead << 8 | trail);
        *out++ = character != 0 ? QChar(character) : QChar(QChar::ReplacementCharacter);
        // A pair that GBK leaves undefined is one unknown character; a byte that starts none is one alone,
        // and takes nothing of what follows.
        i += isLead(lead) && isTrail(trail) ? 1 : 0;
    }
    text.truncate(out - text.constData());
    return text;
}

// C0, DEL and C1. GBK holds no character of C1, so the control characters of GBK text are single bytes,
// and no byte of a character of two bytes is one of them.
namespace {

constexpr bool isControl(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

// The marks that turn the direction in which the text after them is shown, so that a name could show as
// another: "工读\u202Eexe.zip".
constexpr bool isDirectionMark(char16_t character) {
    return character == 0x061C || character == 0x200E || character == 0x200F ||
           (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
}

}  // namespace

Faults faultsOf(std::string_view bytes) {
    Faults faults;
    const CodeTables& codes = tables();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            faults.control = faults.control || isControl(lead);
            continue;
        }
        const auto trail = static_cast<unsigned char>(i + 1 < bytes.size() ? bytes[i + 1] : 0);
        if (const char16_t character = codes.character(lead << 8 | trail); character == 0) {
            faults.undecodable = true;
        } else {
            faults.control = faults.control || isControl(character);
        }
        i += isLead(lead) && isTrail(trail) ? 1 : 0;
    }
    return faults;
}

QString printable(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (isControl(character.unicode()) || isDirectionMark(character.unicode()) ||
                   character.isSurrogate()) {
            text[i] = u'?';
        }
    }
    return text;
}

std::string printableBytes(std::string_view bytes) {
    std::string text(bytes);
    std::ranges::replace_if(
        text, [](unsigned char byte) { return byte < 0x80 && isControl(byte); }, '?');
    return text;
}

int length(QStringView text) {
    return static_cast<int>(2 * text.size() - std::ranges::count_if(text, isAscii));
}

std::string_view cut(std::string_view bytes, int width) {
    const auto limit = static_cast<std::size_t>(std::max(width, 0));
    if (bytes.size() <= limit) {
        return bytes;
    }
    std::size_t end = 0;
    for (std::size_t next = 0; next <= limit;
         next += static_cast<unsigned char>(bytes[next]) < 0x80 ? 1 : 2) {
        end = next;
    }
    return bytes.substr(0, end);
}

QString cut(const QString& text, int width) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        width -= isAscii(text[i]) ? 1 : 2;
        if (width < 0) {
            return text.left(text[i].isLowSurrogate() ? i - 1 : i);
        }
    }
    return text;
}

QString padded(const QString& text, int width) {
    const QString kept = cut(text, width);
    return kept + QString(width - length(kept), ' ');
}

}  // namespace morvel::gbk
