#include "reports/ruler.h"

#include <QFontMetricsF>
#include <QPainter>

namespace morvel::reports {
namespace {

constexpr double kRounding = 0.5;  // A text as wide as its room fits, whatever the last digits of the sums.

bool closes(QChar letter) {
    return QStringView(u"）)、，。：:；").contains(letter);
}

bool opens(QChar letter) {
    return letter == u'（' || letter == u'(';
}

// Where the line from `start` ends, when the letter at `at` is the first that does not fit.
qsizetype lineEnd(const QString& text, qsizetype start, qsizetype at) {
    if (at + 1 == text.size() && at - start > 2) {
        --at;
    }
    while (at - start > 1 && (closes(text[at]) || opens(text[at - 1]))) {
        --at;
    }
    return at;
}

}  // namespace

Ruler::Ruler(const QFont& font) : font_(font) {
    const QFontMetricsF metrics(font_);
    for (int code = ' '; code < 127; ++code) {
        asciiAdvances_[code] = metrics.horizontalAdvance(QChar(code));
    }
}

// No letter of a Chinese font is wider than its em.
double Ruler::advance(QChar letter) const {
    return letter.unicode() < asciiAdvances_.size() ? asciiAdvances_[letter.unicode()] : em();
}

double Ruler::width(const QString& text) const {
    double sum = 0;
    for (const QChar letter : text) {
        sum += advance(letter);
    }
    return sum;
}

QStringList Ruler::fold(const QString& text, double room) const {
    QStringList lines;
    qsizetype start = 0;
    double used = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (used + advance(text[at]) > room + kRounding && at > start) {
            at = lineEnd(text, start, at);
            lines.append(text.mid(start, at - start));
            start = at;
            used = 0;
        }
        used += advance(text[at]);
    }
    lines.append(text.mid(start));
    return lines;
}

double Ruler::height(const QString& text, double room) const {
    return (width(text) <= room ? 1 : fold(text, room).size()) * leading();
}

void Ruler::write(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment) const {
    if (text.isEmpty()) {
        return;
    }
    const QStringList lines = fold(text, box.width());
    const double share = alignment == Qt::AlignRight ? 1 : alignment == Qt::AlignHCenter ? 0.5 : 0;
    double middle = box.center().y() - (lines.size() - 1) * leading() / 2;
    painter.setFont(font_);
    for (const QString& line : lines) {
        painter.drawText(QPointF(box.left() + share * (box.width() - width(line)), middle + 0.38 * em()),
                         line);
        middle += leading();
    }
}

QString indented(QString rowName) {
    for (qsizetype at = 0; QStringView(rowName).mid(at).startsWith(u"  "); ++at) {
        rowName.replace(at, 2, u'　');
    }
    return rowName;
}

}  // namespace morvel::reports
