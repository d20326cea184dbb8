#include "forms/units/unit_combo.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListView>

#include "forms/digit_box.h"
#include "progs/entry/current_unit.h"

namespace morvel::forms {
namespace {

constexpr int kVisibleEntries = 10;
constexpr int kFrameAndArrow = 64;
constexpr int kTypingPauseMs = 2000;

// The units of the pick list as the combo's entries, code and name.
class PickListModel : public QAbstractListModel {
public:
    PickListModel(const store::Table& list, const store::RecordList& units,
                  const survey::TableDef& unitRegister, QObject* parent)
        : QAbstractListModel(parent),
          units_(units),
          code_(list.field(unitRegister.codeField())),
          name_(list.field(unitRegister.nameField())) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(units_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return {};
        }
        const store::RecordView unit = units_[index.row()];
        return QString(unit.text(code_) + "  " + unit.text(name_));
    }

private:
    store::RecordList units_;
    store::Field code_;
    store::Field name_;
};

bool endsChoice(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool movesInList(int key) {
    return key >= Qt::Key_Home && key <= Qt::Key_PageDown;
}

bool isFunctionKey(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F12;
}

}  // namespace

UnitCombo::UnitCombo(Form& form, const survey::TableDef& unitRegister) : form_(form) {
    const store::Table list = entry::pickList(form.desk().session());
    units_ = list.stored();
    codeField_ = list.field(unitRegister.codeField());
    setObjectName(unitRegister.codeField());

    // These keep Qt from measuring every entry.
    auto* entries = new QListView;
    entries->setUniformItemSizes(true);
    setView(entries);
    setSizeAdjustPolicy(AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(survey::kCodeLength);

    setModel(new PickListModel(list, units_, unitRegister, this));
    setMaxVisibleItems(kVisibleEntries);
    setCurrentIndex(-1);
    setColumnWidths(0, 0);
    entries->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this] { picked_(); });
}

QString UnitCombo::code() const {
    return currentIndex() < 0 ? QString() : units_[currentIndex()].text(codeField_);
}

void UnitCombo::setCode(const QString& code) {
    const int position = positionOf(code);
    setCurrentIndex(position >= 0 && units_[position].text(codeField_) == code ? position : -1);
}

// A code is always shown whole; a name as wide as the table says, where it says so.
void UnitCombo::setColumnWidths(int code, int name) {
    const int digits = fontMetrics().horizontalAdvance(QString(survey::kCodeLength, '0'));
    const int usualName = fontMetrics().horizontalAdvance(QString(16, QChar(u'校')));
    setMinimumWidth(std::max(code, digits) + (name > 0 ? name : usualName) + kFrameAndArrow);
}

void UnitCombo::showPopup() {
    typed_.clear();
    QComboBox::showPopup();
    if (currentIndex() < 0) {
        view()->setCurrentIndex({});  // Qt would make the first entry current, unseen
    }
}

void UnitCombo::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    const bool onlyComesBack =
        event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
    if (onlyComesBack || units_.empty()) {
        return;
    }
    entered_();
    if (event->reason() != Qt::MouseFocusReason) {
        // Later, when the form has been laid out and the list knows where to drop.
        const auto drop = [this] {
            if (hasFocus() && form_.isOpen() && !view()->isVisible()) {
                showPopup();
            }
        };
        QMetaObject::invokeMethod(this, drop, Qt::QueuedConnection);
    }
}

// Qt would count every key that moves a closed combo as a pick.
void UnitCombo::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Down || key == Qt::Key_Up) {
        showPopup();
    } else if (!jumpBy(*event)) {
        event->ignore();
    }
}

void UnitCombo::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

bool UnitCombo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt's list acts on Enter here already, and the key itself would then go to the next form.
        event->accept();
        return static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape;
    }
    if (event->type() == QEvent::KeyPress && handleListKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

bool UnitCombo::handleListKey(QKeyEvent& key) {
    if (endsChoice(key.key())) {
        setCurrentIndex(view()->currentIndex().row());
        hidePopup();
        picked_();
        return true;
    }
    if (movesInList(key.key())) {
        // The entry reached by keys is the choice, also if an access key then closes the list.
        static_cast<QObject*>(view())->event(&key);
        setCurrentIndex(view()->currentIndex().row());
        return true;
    }
    if (isFunctionKey(key.key())) {
        QCoreApplication::sendEvent(&form_, &key);
        return true;
    }
    return jumpBy(key);
}

bool UnitCombo::jumpBy(const QKeyEvent& key) {
    const QString digit = asciiFigures(key.text());
    if (key.key() == Qt::Key_Backspace) {
        typed_.chop(1);
    } else if (digit.size() != 1 || digit.front() < u'0' || digit.front() > u'9') {
        return false;
    } else if (typed_.isEmpty() || typed_.size() == survey::kCodeLength ||
               sinceTyping_.hasExpired(kTypingPauseMs)) {
        typed_ = digit;
    } else {
        typed_ += digit;
    }
    sinceTyping_.start();
    // Digits that no code begins with choose nothing, lest a slip open a neighbour's figures.
    setCurrentIndex(positionOf(typed_));
    view()->setCurrentIndex(model()->index(currentIndex(), 0));
    return true;
}

int UnitCombo::positionOf(const QString& leadingDigits) const {
    const std::string digits = leadingDigits.toStdString();
    for (int position = 0; position < std::ssize(units_); ++position) {
        if (units_[position].bytes(codeField_).starts_with(digits)) {
            return position;
        }
    }
    return -1;
}

}  // namespace morvel::forms
