/*
 * Turns a text from a test into the control, action or list entry that fits it best. The finders
 * score candidates through match(), offer them to a Best and take the winner from orFail(), which
 * throws if nothing scored. Whether a control or bar is disabled is tested on the winner, so it is
 * reported and not passed over for a weaker fit.
 */
#include "driver/finder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QRegularExpression>

#include "driver/driver.h"

namespace morvel::test {
namespace {

// Ordered by strength, since the finders compare and calculate with these values; kNone must stay
// 0, the score that never wins.
enum Match { kNone, kInside, kAtStart, kExact };

Match match(const QString& candidate, const QString& wanted) {
    const QString text = candidate.simplified();
    const QString part = wanted.simplified();
    if (text.startsWith(part)) {
        return text == part ? kExact : kAtStart;
    }
    // Some prompts are spaced out: "返    回".
    return QString(text).remove(' ').contains(QString(part).remove(' ')) ? kInside : kNone;
}

// A caption can be named as it is shown, or without its access key and what follows that.
Match matchCaption(const QString& caption, const QString& wanted) {
    static const QRegularExpression accessKey(R"([(\[]?&[A-Z].*$)");
    const QString plain = QString(wanted).remove("\\<");
    // For "返回(&R)" the two forms are "返回(R)" and "返回": wanting "返回" scores kAtStart on the first
    // and kExact on the second, and the better counts.
    return std::max(match(QString(caption).remove('&'), plain),
                    match(QString(caption).remove(accessKey), plain));
}

// The candidate with the highest score so far.
template <class T>
class Best {
public:
    void offer(T candidate, int score) {
        // Of equal scores the first offered stays.
        if (score > score_) {
            best_ = candidate;
            score_ = score;
        }
    }

    T orFail(const QString& wanted) const {
        if (score_ == kNone) {
            throw DriverError("not found: " + wanted);
        }
        return best_;
    }

private:
    T best_{};
    int score_ = kNone;
};

}  // namespace

QWidget& findControl(QWidget& within, const QString& text) {
    Best<QWidget*> best;
    for (QWidget* widget : within.findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        // Buttons come before fields; of two that fit equally well, the enabled one.
        const auto offer = [&best](QWidget* control, Match fit, int rank) {
            // An enabled button with the text inside scores 2 * (3 + 1) + 1 = 9, an enabled exact
            // field 2 * (0 + 3) + 1 = 7. Being enabled only breaks ties: a disabled exact button
            // has 12, an enabled one that fits at the start 11.
            best.offer(control, fit ? 2 * (rank + fit) + control->isEnabled() : 0);
        };
        const Match spoken = match(widget->accessibleName(), text);
        const auto* label = qobject_cast<QLabel*>(widget);
        if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
            offer(widget,
                  std::max({matchCaption(button->text(), text), match(button->objectName(), text), spoken}),
                  kExact);
        } else if (label && label->buddy()) {
            offer(label->buddy(), matchCaption(label->text(), text), 0);
        } else {
            offer(widget, widget->objectName() == text ? kExact : spoken, 0);
        }
    }
    QWidget* found = best.orFail(text);
    if (!found->isEnabled()) {
        throw DriverError("disabled: " + text);
    }
    return *found;
}

QAction& findBar(const QList<QAction*>& bars, const QString& prompt) {
    Best<QAction*> best;
    for (QAction* bar : bars) {
        // The verbatim text, ampersand and tab included, scores 4, above all that matchCaption()
        // gives; otherwise only the part before the tab counts.
        best.offer(
            bar, bar->text() == prompt ? kExact + 1 : matchCaption(bar->text().section('\t', 0, 0), prompt));
    }
    QAction* found = best.orFail(prompt);
    if (!found->isEnabled()) {
        throw DriverError("disabled: " + prompt);
    }
    return *found;
}

QModelIndex findEntry(const QAbstractItemView& list, const QString& value) {
    const QAbstractItemModel& model = *list.model();
    Best<QModelIndex> best;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex entry = model.index(row, column);
            const QString text = entry.data().toString();
            const bool named =
                text.simplified().split(' ').contains(value) || entry.data(Qt::UserRole) == value;
            // For "01", the entry "01 East" is named and scores 5, "010 West" only starts with it
            // and scores 4, and a plain "01" scores 6.
            best.offer(entry, std::max(2 * match(text, value), named ? 2 * kExact - 1 : 0));
        }
    }
    return best.orFail(value);
}

}  // namespace morvel::test
