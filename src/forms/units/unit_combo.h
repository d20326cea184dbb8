// The combo from which a school or unit is picked.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>

#include "forms/form.h"
#include "store/table.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::forms {

// A drop-down list of the pick list's codes and names, as quick with 40,000 entries as with four. It drops
// whenever it takes the focus, and typing digits jumps to the code that begins with them.
class UnitCombo : public QComboBox {
public:
    // The register tells whether the pick list holds schools or units.
    UnitCombo(Form& form, const survey::TableDef& unitRegister);

    // Empty while nothing is chosen.
    QString code() const;
    // A code that the list lacks chooses nothing.
    void setCode(const QString& code);

    // Widths, in pixels, of the list's two columns: the code's at least, the name's where it is given.
    void setColumnWidths(int code, int name);

    // Called when the combo takes the focus with something to offer, before the list drops.
    void onEntered(Form::Action action) { entered_ = form_.guarded(std::move(action)); }
    // Called when the user has closed the list by a click on an entry, Enter or Tab.
    void onPicked(Form::Action action) { picked_ = std::move(action); }

    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleListKey(QKeyEvent& key);
    bool jumpBy(const QKeyEvent& key);
    int positionOf(const QString& leadingDigits) const;

    Form& form_;
    store::RecordList units_;
    store::Field codeField_;
    Form::Action entered_ = [] {};
    Form::Action picked_ = [] {};
    QString typed_;
    QElapsedTimer sinceTyping_;
};

}  // namespace morvel::forms
