// One XML part of a workbook, read as a stream in bounded memory. Whatever is wrong with it is an Error: one
// that calls the workbook damaged, or, where it holds more than any workbook does, one that says what.
//
//     XmlPart part(file, "xl/workbook.xml");
//     while (part.seek("sheet")) names << part.attribute("name");
#pragma once

#include <QXmlStreamReader>

#include "sheets/zip_entry.h"

namespace morvel::sheets {

class XmlPart {
public:
    XmlPart(const QString& workbook, const QString& name);

    // Goes to the next element of that name, at any depth; false at the end of the part.
    bool seek(QLatin1String name);

    int depth() const { return depth_; }
    // Goes to the next child of the element that was in hand at `depth`; false at that element's end.
    bool nextChild(int depth);

    bool is(QLatin1String name) const { return xml_.name() == name; }
    // By its name without a prefix; valid until the part is read further.
    QStringView attribute(QLatin1String name) const;
    // Reads the element to its end, and adds its text to `text`.
    void readText(QString& text);

    double done() const { return entry_.done(); }

    // The workbook is damaged.
    [[noreturn]] void fail() const;
    // The workbook may be sound but holds more than this reader takes, as `why` says.
    [[noreturn]] static void refuse(const QString& why);

private:
    QXmlStreamReader::TokenType next();

    QString name_;
    ZipEntry entry_;
    QXmlStreamReader xml_;
    QXmlStreamAttributes attributes_;
    int depth_ = 0;
};

}  // namespace morvel::sheets
