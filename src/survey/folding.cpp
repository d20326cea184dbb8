/*
 * Works out the offsets at which a caption may be broken into lines. foldPoints takes out the soft
 * breaks, collects candidates counted in the remaining letters, then sorts them and drops doubles
 * and those at the ends. Only then does keepBracketsInWords run, as its binary search needs the
 * points in ascending order.
 */
#include "survey/folding.h"

#include <algorithm>
#include <iterator>

namespace morvel::survey {

QString shown(QString text) {
    return text.remove(kSoftBreak);
}

bool closes(QChar letter) {
    return QStringView(u"）)、，。：:；").contains(letter);
}

bool opens(QChar letter) {
    return letter == u'（' || letter == u'(';
}

namespace {

bool endsBracket(QChar letter) {
    return letter == u'）' || letter == u')';
}

// A bracket right after the first letter of a word stands inside that word: "农(林)场" is two words in one,
// 农场 and 林场, and folds neither before the bracket nor after it.
void keepBracketsInWords(QStringView letters, QList<qsizetype>& points) {
    for (qsizetype at = 1; at < letters.size(); ++at) {
        if (!opens(letters[at])) {
            continue;
        }
        // The nearest point before the bracket is where its word starts, or 0 if there is none. In
        // "农(林)场" the points are 1 and 4 and the bracket stands at 1, one letter after the start,
        // so both points go.
        const auto from = std::ranges::lower_bound(points, at);
        const qsizetype wordStart = from == points.begin() ? 0 : *std::prev(from);
        if (at - wordStart != 1) {
            continue;
        }
        points.removeOne(at);
        for (qsizetype end = at + 1; end < letters.size(); ++end) {
            if (endsBracket(letters[end])) {
                // Does nothing if there is no such point, as when the closing bracket ends the
                // text.
                points.removeOne(end + 1);
                break;
            }
        }
    }
}

}  // namespace

qsizetype numberLength(QStringView text) {
    qsizetype digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') {
        ++digits;
    }
    // The full stop is required: "12.学前班" gives 3, while "12" and "12班" give 0.
    return digits > 0 && digits < text.size() && text[digits] == u'.' ? digits + 1 : 0;
}

QList<qsizetype> foldPoints(QStringView text) {
    QString letters;
    QList<qsizetype> points;
    for (const QChar letter : text) {
        if (letter == kSoftBreak) {
            // The break itself is not copied, so the point is the number of shown letters before
            // it.
            points.append(letters.size());
        } else {
            letters.append(letter);
        }
    }
    // Without a number this adds 0, which is removed below with the other points at the ends.
    points.append(numberLength(letters));
    static constexpr QStringView kWhereof = u"其中";
    const QStringView all(letters);
    for (qsizetype at = 1; at < letters.size(); ++at) {
        const QChar before = letters[at - 1];
        const QChar after = letters[at];
        // "总数其中女" can fold at 2, before "其中", and at 4, after it.
        const bool word = closes(before) || opens(after) || all.sliced(at).startsWith(kWhereof) ||
                          all.first(at).endsWith(kWhereof);
        // No line may begin with a closing mark or end with an opening bracket. In "（一）、女" the
        // place before "、" is refused and the one after it is kept. Soft breaks and the number do
        // not pass through this test.
        if (word && !closes(after) && !opens(before)) {
            points.append(at);
        }
    }
    std::ranges::sort(points);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    points.removeIf([&](qsizetype at) { return at <= 0 || at >= letters.size(); });
    keepBracketsInWords(letters, points);
    return points;
}

}  // namespace morvel::survey
