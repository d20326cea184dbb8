// The grid in which a register record is shown and edited.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "survey/register_def.h"

class QLineEdit;
class QStandardItemModel;

namespace morvel::registers {
class RegisterEntry;
}

namespace morvel::forms {

// The one-row grid of a register record, with a box or combo in every cell. Its columns are broken into
// bands, one under the other, so that all of them are in view.
class RecordGrid : public QWidget {
public:
    enum class Use { Chooser, Editor };

    RecordGrid(const survey::RegisterDef& def, Use use);

    QWidget& cell(int column) const { return *cells_[column]; }
    void setText(int column, const QString& text);

    // Shows the entry's texts, and disables the cells that do not apply to it.
    void showEntry(const registers::RegisterEntry& entry);
    // Hands a cell's new text to the entry, and empties and disables the cells that this rules out.
    void passTo(registers::RegisterEntry& entry, int column, const QString& text);

    // Called whenever a cell's text changes.
    void onChanged(std::function<void(int column, const QString& text)> action) {
        changed_ = std::move(action);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addCell(const survey::RegisterColumn& column, bool plain);
    int wantedWidth(const survey::RegisterColumn& column) const;
    void addBand(int first, int end, const std::vector<int>& widths, bool marked);

    const survey::RegisterDef& def_;
    QStandardItemModel* model_;
    std::vector<QWidget*> cells_;
    std::vector<QLineEdit*> texts_;
    std::function<void(int, const QString&)> changed_ = [](int, const QString&) {};
};

}  // namespace morvel::forms
