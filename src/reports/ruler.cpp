/*
 * Adds up letter widths from a table filled once per font, and folds text by them. Each line runs
 * to the furthest fold point that fits; height, leastRoom and write all rest on fold, so what is
 * measured is what is written. The font's size must be set in pixels, since em() is the width of
 * most letters outside ASCII and the base of the leading.
 */
#include "reports/ruler.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace morvel::reports {
namespace {

using survey::closes;
using survey::opens;

constexpr double kRounding = 0.5;  // A text as wide as its room fits, whatever the last digits of the sums.

// Where the line from `start` ends, when the letter at `at` is the first that does not fit.
qsizetype lineEnd(const QString& text, qsizetype start, qsizetype at) {
    // Sends two letters to the next line instead of one: with five letters and room for four, the
    // line ends after three.
    if (at + 1 == text.size() && at - start > 2) {
        --at;
    }
    // Moves the end back while the next line would start with a closing mark or this one end with
    // an opening mark. At least one letter stays, so that fold always advances.
    while (at - start > 1 && (closes(text[at]) || opens(text[at - 1]))) {
        --at;
    }
    return at;
}

}  // namespace

Ruler::Ruler(const QFont& font) : font_(font) {
    const QFontMetricsF metrics(font_);
    // Control characters are left out and keep a width of 0.
    for (int code = ' '; code < 127; ++code) {
        asciiAdvances_[code] = metrics.horizontalAdvance(QChar(code));
    }
}

// No letter of a Chinese font is wider than its em.
double Ruler::advance(QChar letter) const {
    if (letter.unicode() < asciiAdvances_.size()) {
        return asciiAdvances_[letter.unicode()];
    }
    return letter == kSoftBreak ? 0 : em();
}

double Ruler::width(const QString& text) const {
    double sum = 0;
    for (const QChar letter : text) {
        sum += advance(letter);
    }
    return sum;
}

QStringList Ruler::fold(const QString& text, double room) const {
    const QString letters = shown(text);
    const QList<qsizetype> points = foldPoints(text);
    // Any run's width is then one subtraction: letters 5, 7 and 4 wide give 0, 5, 12, 16, and the
    // last two take 16 - 5 = 11.
    std::vector<double> upTo{0};  // the width of the letters before each
    for (const QChar letter : letters) {
        upTo.push_back(upTo.back() + advance(letter));
    }
    const auto fits = [&](qsizetype from, qsizetype to) { return upTo[to] - upTo[from] <= room + kRounding; };
    QStringList lines;
    qsizetype start = 0;
    while (!fits(start, letters.size())) {
        qsizetype end = start;
        for (const qsizetype point : points) {
            if (point > start) {
                // Stopping here relies on the fold points being in ascending order.
                if (!fits(start, point)) {
                    break;
                }
                end = point;
            }
        }
        if (end == start) {  // a word wider than the room
            // Cannot run past the text, because the loop is entered only when the rest does not
            // fit whole.
            while (fits(start, end + 1)) {
                ++end;
            }
            // Takes at least one letter even if it is wider than the room; otherwise the loop
            // would not end.
            end = lineEnd(letters, start, std::max(end, start + 1));
        }
        lines.append(letters.mid(start, end - start));
        start = end;
    }
    lines.append(letters.mid(start));
    return lines;
}

double Ruler::height(const QString& text, double room) const {
    return (width(text) <= room ? 1 : fold(text, room).size()) * leading();
}

double Ruler::leastRoom(const QString& text, qsizetype lines) const {
    const QString letters = shown(text);
    QList<qsizetype> bounds = foldPoints(text);
    bounds.prepend(0);
    bounds.append(letters.size());
    std::vector<double> rooms;
    double widestWord = 0;
    // The least room is the width of some run of neighbouring words, so only those widths are
    // tried, narrowest first. Words 30, 20 and 40 wide in two lines: 40 is the widest word but
    // needs three lines, and 50 gives 30 + 20 and 40.
    for (qsizetype first = 0; first + 1 < bounds.size(); ++first) {
        widestWord =
            std::max(widestWord, width(letters.sliced(bounds[first], bounds[first + 1] - bounds[first])));
        for (qsizetype last = first + 1; last < bounds.size(); ++last) {
            rooms.push_back(width(letters.sliced(bounds[first], bounds[last] - bounds[first])));
        }
    }
    std::ranges::sort(rooms);
    for (const double room : rooms) {
        if (room >= widestWord && fold(text, room).size() <= lines) {
            return room;
        }
    }
    return width(letters);
}

void Ruler::write(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment) const {
    if (text.isEmpty()) {
        return;
    }
    const QStringList lines = fold(text, box.width());
    const double share = alignment == Qt::AlignRight ? 1 : alignment == Qt::AlignHCenter ? 0.5 : 0;
    // The middle of the first line, half the height of the other lines above the centre: three
    // lines start one leading higher.
    double middle = box.center().y() - (lines.size() - 1) * leading() / 2;
    painter.setFont(font_);
    for (const QString& line : lines) {
        painter.drawText(QPointF(box.left() + share * (box.width() - width(line)), middle + 0.38 * em()),
                         line);
        middle += leading();
    }
}

QString indented(QString rowName) {
    // Each pair becomes one wide blank, so the next pair starts one place on. Three blanks give a
    // wide one and an ordinary one, and blanks inside the name stay.
    for (qsizetype at = 0; QStringView(rowName).mid(at).startsWith(u"  "); ++at) {
        rowName.replace(at, 2, u'　');
    }
    return rowName;
}

}  // namespace morvel::reports
