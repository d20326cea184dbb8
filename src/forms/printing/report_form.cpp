/*
 * Closes the session's message list with a summary, shows it in a grid and prints it on request.
 * The order in the constructor matters: it counts the findings, then adds the closing lines, and
 * only then builds the grid, whose model takes its records when it is made. Printing reads the
 * lines from the session again at the press.
 */
#include "forms/printing/report_form.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "forms/look.h"
#include "forms/printing/print.h"
#include "reports/listing.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

constexpr int kFontSize = 14;

// The message list, read line by line as it is shown.
class MessageModel : public QAbstractListModel {
public:
    MessageModel(const store::Table& list, QObject* parent)
        : QAbstractListModel(parent), lines_(list.stored()), text_(list.field("xx")) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: a valid parent is a line, and lines have no children.
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    QVariant headerData(int, Qt::Orientation, int) const override { return {}; }

    QVariant data(const QModelIndex& index, int role) const override {
        const bool held = index.isValid() && index.row() < rowCount() && index.column() == 0;
        // Roles other than the text get an empty value, which leaves font, colours and alignment
        // to the view.
        return role == Qt::DisplayRole && held ? lines_[index.row()].text(text_) : QVariant();
    }

    // The length of the longest line, in bytes.
    int longestLine() const {
        std::size_t longest = 0;
        for (const store::RecordView line : lines_) {
            // Most lines end before the longest so far, which one comparison with blanks shows.
            const std::string_view bytes = line.bytes(text_);
            // With `longest` at 10, a line that is blank from byte 10 on is passed over, while one
            // whose last character is at offset 23 raises it to 24. The tails can only be equal at
            // equal length, hence blanks_ is as wide as the field.
            if (bytes.substr(longest) != std::string_view(blanks_).substr(longest)) {
                longest = bytes.find_last_not_of(' ') + 1;
            }
        }
        return static_cast<int>(longest);
    }

private:
    store::RecordList lines_;
    store::Field text_;
    // Built from text_, which must therefore be declared before it.
    std::string blanks_ = std::string(text_.width, ' ');
};

QTableView* messageGrid(const store::Table& list) {
    auto* grid = new QTableView;
    // The grid is the model's parent and deletes it.
    auto* model = new MessageModel(list, grid);
    QFont font(QStringList{"Noto Sans Mono CJK SC", "NSimSun"});
    font.setPixelSize(kFontSize);
    look::setRole(*grid, "report");
    grid->setFont(font);
    grid->setShowGrid(false);
    grid->setWordWrap(false);
    grid->setAlternatingRowColors(true);
    grid->setTabKeyNavigation(false);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(0);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->hide();
    // Each byte is reckoned at half the font size, with four to spare: 80 bytes give 84 * 14 / 2 =
    // 588 pixels. Being a least width, it makes a narrow window scroll, while in a wide one the
    // column stretches.
    grid->horizontalHeader()->setMinimumSectionSize((model->longestLine() + 4) * kFontSize / 2);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setModel(model);
    return grid;
}

// A list that begins with its title line, such as "[普通中学学校基表数据汇总报告]", prints under that title.
QString titleOf(const QStringList& lines) {
    const QString first = lines.isEmpty() ? QString() : lines.front().trimmed();
    // A bare "[]" has no title between its brackets and gets "报告", as does an empty list.
    return first.size() > 2 && first.startsWith('[') && first.endsWith(']') ? first.mid(1, first.size() - 2)
                                                                            : "报告";
}

}  // namespace

Summary Summary::ofCheck() {
    return {QString(30, ' ') + "***本次校验没有发现错误***",
            QString(26, ' ') + "***本次校验共有[ %1 ]条警示信息***"};
}

ReportForm::ReportForm(Desk& desk, const Summary& summary) : Form(desk, "报告", Size::Full) {
    survey::MessageList& messages = desk.session().messages();
    // The first line does not count: six lines make five findings, and one line or none makes
    // zero. This must be taken before the closing lines go in, or they would be counted too.
    const qint64 findings = std::max<qint64>(0, static_cast<qint64>(messages.table().size()) - 1);
    // A summary that counts for itself has no place for the count of lines.
    const QString closing = findings == 0                      ? summary.clean
                            : !summary.findings.contains("%1") ? summary.findings
                                                               : summary.findings.arg(findings);
    if (!summary.closed) {
        for (const QString& line : {QString(), QString(), closing}) {
            messages.add(line);
        }
    }
    body().addWidget(messageGrid(messages.table()));

    // The end of a long list is far out of sight.
    buttonRow().insertWidget(0, look::heading(QString(closing).remove('*').trimmed()));
    addButton("打印\\<P", [&desk] {
        const QStringList lines = desk.session().messages().lines();
        print(desk, reports::Listing(titleOf(lines), lines));
    });
}

QPushButton* ReportForm::addExit(const Action& then) {
    // `then` is copied into the handler, since the default argument is gone long before the button
    // is pressed. It runs after leave(), so whatever it opens comes after the report has been
    // left.
    QPushButton* exit = addButton("退出\\<X", [this, then] {
        leave();
        then();
    });
    bindKey(Qt::Key_Escape, exit);
    return exit;
}

QPushButton* ReportForm::addMainExit(const Action& then) {
    QPushButton* exit = addExit(then);
    // Only the look differs; the action and the Escape key come from addExit().
    look::setRole(*exit, "main");
    return exit;
}

}  // namespace morvel::forms
