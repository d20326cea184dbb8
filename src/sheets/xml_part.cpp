/*
 * Pulls XML tokens out of one zip entry and turns whatever goes wrong into an Error. All reading
 * goes through next(), which renews the entry's allowance, keeps the element depth and checks for
 * failure; seek(), nextChild() and readText() loop over it and so share one position that only
 * moves forward.
 */
#include "sheets/xml_part.h"

#include "store/error.h"

namespace morvel::sheets {
namespace {

constexpr qint64 kLongestToken = 256 << 10;
constexpr int kLongestText = 32767;  // what a cell can hold
constexpr int kDeepest = 32;

}  // namespace

XmlPart::XmlPart(const QString& workbook, const QString& name)
    : name_(name), entry_(workbook, name), xml_(&entry_) {
    if (!entry_.isOpen()) {
        fail();
    }
}

void XmlPart::fail() const {
    switch (entry_.failure()) {
        case ZipEntry::Failure::Swollen:
            refuse(QString("其中的 %1 解压后大于整个文件的 %2 倍，像是压缩炸弹，不予读取。")
                       .arg(name_)
                       .arg(ZipEntry::kMostSwelling));
        case ZipEntry::Failure::OverAllowed:
            refuse(QString("其中的 %1 有一项内容超过 %2 KB。").arg(name_).arg(kLongestToken >> 10));
        // Bad XML, a DTD, too deep a nesting and a missing entry end here too, as the entry itself
        // records no failure for them.
        default:
            throw Error("文件已损坏，或者不是 EXCEL 工作簿。");
    }
}

void XmlPart::refuse(const QString& why) {
    throw Error("工作簿过大：" + why);
}

QXmlStreamReader::TokenType XmlPart::next() {
    entry_.allow(kLongestToken);
    attributes_ = {};
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::StartElement) {
        attributes_ = xml_.attributes();
        ++depth_;
    } else if (token == QXmlStreamReader::EndElement) {
        --depth_;
    }
    // No workbook has a DTD, whose entities could swell without end.
    if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::DTD || depth_ > kDeepest ||
        entry_.failed()) {
        fail();
    }
    return token;
}

bool XmlPart::seek(QLatin1String name) {
    for (auto token = next(); token != QXmlStreamReader::EndDocument; token = next()) {
        if (token == QXmlStreamReader::StartElement && is(name)) {
            return true;
        }
    }
    return false;
}

// With `depth` 2, a child's start tag brings depth_ to 3 and is returned, a grandchild's brings it
// to 4 and is passed over, and the element's own end tag brings it to 1, which ends the loop.
bool XmlPart::nextChild(int depth) {
    while (depth_ >= depth) {
        if (next() == QXmlStreamReader::StartElement && depth_ == depth + 1) {
            return true;
        }
    }
    return false;
}

QStringView XmlPart::attribute(QLatin1String name) const {
    for (const QXmlStreamAttribute& attribute : attributes_) {
        if (attribute.name() == name) {
            return attribute.value();
        }
    }
    return {};
}

void XmlPart::readText(QString& text) {
    // The element's own end tag takes depth_ below `depth`. Text of nested elements is added as
    // well, and the limit counts what `text` held before the call.
    for (const int depth = depth_; depth_ >= depth;) {
        if (next() == QXmlStreamReader::Characters) {
            text += xml_.text();
        }
        if (text.size() > kLongestText) {
            refuse(QString("其中的 %1 有单元格的内容超过 %2 个字符。").arg(name_).arg(kLongestText));
        }
    }
}

}  // namespace morvel::sheets
