// A document of plain lines.
#pragma once

#include <QStringList>

#include "reports/document.h"

namespace morvel::reports {

// Plain lines, such as the message list, one under the other. A line too long for the page goes on in the
// next.
class Listing : public Document {
public:
    Listing(QString title, const QStringList& lines);

    QString title() const override { return title_; }
    QSizeF pageSize() const override { return kPortrait; }
    int pageCount() const override;
    void paint(QPainter& painter, int page) const override;

private:
    QString title_;
    QStringList lines_;
};

}  // namespace morvel::reports
