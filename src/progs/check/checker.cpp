/*
 * Checks one table unit by unit against a compiled program and collects the findings. The
 * constructor opens the tables and, if there is a unit to check, prepares the step runners. Then
 * checkUnit runs the row steps on each record and the unit steps once on the figures gathered from
 * them. Rules read the shared array figures_ and the views in texts_, which must be filled before
 * a runner starts. Setting own_ to null ends the program.
 */
#include "progs/check/checker.h"

#include <algorithm>
#include <utility>

#include "survey/definitions.h"

namespace morvel::check {

Checker::Checker(const Program& program, TableWalks& walks)
    : program_(program),
      layout_(program.layout),
      table_(layout_.table()),
      walks_(walks),
      findings_(walks.session().root()),
      figures_(layout_.slotCount()),
      texts_(layout_.textFields().size()) {
    if (table_.hasSchools() && !table_.isRegister()) {
        register_ = open(survey::registerOf(table_));
        if (!register_) {
            return;
        }
    }
    own_ = open(table_);
    // The second branch is for a table that opened but has no unit to stand on: with a code handed
    // over, that code is reported as absent.
    if (walk()) {
        prepare();
    } else if (own_ && walks.handedOver()) {
        giveUp(*walks.handedOver(), " 不存在");
    }
}

TableWalk* Checker::open(const survey::TableDef& table) {
    const TableWalks::Entry& entry = walks_.open(table);
    if (!entry.walk) {
        findings_.add(gbk::encode(entry.complaint));
    }
    return entry.walk.get();
}

void Checker::giveUp(std::string_view code, const QString& reason) {
    line_ = gbk::encode(table_.code + (table_.hasSchools() ? "->学校[" : "->单位["));
    findings_.add(line_.append(code).append(gbk::encode("]" + reason + "  无法校验")));
    own_ = nullptr;
}

void Checker::prepare() {
    // others_, usable_ and complaints_ share the positions of otherTables(), and the steps' table
    // numbers index them too, so each pass has to add to all three.
    for (const Layout::OtherTable& other : layout_.otherTables()) {
        const TableWalks::Entry& entry = walks_.open(*other.table);
        others_.push_back(entry.walk.get());
        usable_.push_back(entry.walk != nullptr);
        complaints_ << entry.complaint;
    }
    // The range starts out empty. Fields at 10 with width 4 and at 20 with width 2 give 10 to 22;
    // a difference in the gap costs a needless reading but misses nothing.
    testedFrom_ = own_->schema().recordSize();
    for (const Layout::TextField& text : layout_.textFields()) {
        const store::Field& field = (text.ofRegister ? register_ : own_)->schema().field(text.name);
        textFields_.push_back(field);
        // The unit's code is the same in all its records, and only messages read the row code as a text.
        if (!text.ofRegister && text.name != table_.codeField() && field != own_->rowCode()) {
            testedFrom_ = std::min(testedFrom_, field.offset);
            testedTo_ = std::max(testedTo_, field.offset + field.width);
        }
    }
    listener_ = [this](const Step& step, bool skipped) {
        if (!skipped) {
            write(step.message);
            return;
        }
        for (const std::size_t table : step.tables) {
            complainOnce(complaints_[table]);
        }
    };
    allRows_.emplace(program_.rowSteps, usable_, listener_);
    if (std::ranges::any_of(program_.rowSteps, &StepRunner::guardsRows)) {
        rowSteps_.resize(kRowNumbers);
    }
    unitSteps_.emplace(program_.unitSteps, usable_, listener_);
}

StepRunner& Checker::rowSteps(int row) {
    if (rowSteps_.empty()) {
        return *allRows_;
    }
    // A row's runner is made at its first use and kept for later units. The row number is the
    // index, so it must lie between 0 and 99.
    std::optional<StepRunner>& steps = rowSteps_[row];
    if (!steps) {
        steps.emplace(*allRows_, usable_, row);
    }
    return *steps;
}

void Checker::checkUnit() {
    const std::string_view code = own_->units().code();
    if (register_ && !register_->isAt(code)) {
        giveUp(own_->units().storedCode(), "在代码库中不存在");
        return;
    }
    std::ranges::fill(figures_, 0);
    for (std::size_t at = 0; at < others_.size(); ++at) {
        if (others_[at] && others_[at]->isAt(code)) {
            readOther(*others_[at], layout_.otherTables()[at]);
        }
    }
    const std::span<const TableWalk::Row> rows = own_->rows();
    const auto rowCode = [&](std::size_t at) { return own_->units()[at].bytes(own_->rowCode()); };
    for (std::size_t at = 0; at < rows.size(); ++at) {
        record_ = rows[at].data;
        checkRecord(rows[at], own_->figures(at), at == 0 || !sameTexts(rows[at - 1].data));
        // Repeated rows are found as neighbours, so three equal ones give two messages.
        if (at + 1 < rows.size() && rows[at + 1].number == rows[at].number &&
            rowCode(at + 1) == rowCode(at)) {
            write(program_.repeated);
        }
    }
    unitSteps_->run(figures_, texts_, ++textsVersion_);
    // A missing table is named even where a guard has kept all rules away from it.
    for (QString& complaint : complaints_) {
        complainOnce(complaint);
    }
    if (walks_.handedOver()) {
        own_ = nullptr;
    }
}

void Checker::checkRecord(const TableWalk::Row& row, const std::int64_t* figures, bool textsChanged) {
    if (textsChanged) {
        readTexts();
        ++textsVersion_;
    }
    const int count = layout_.rowStride();
    std::int64_t* const columns = figures_.data() + Layout::kFirstColumnSlot;
    std::copy_n(figures, count, columns);
    figures_[Layout::kRowSlot] = Decimal(row.number).hundredths();
    figures_[Layout::kLowestSlot] = row.lowest;
    rowSteps(row.number).run(figures_, texts_, textsVersion_);

    // The row's own rules have run by now. A number outside the table has no place among the
    // unit's rows and must not reach the last line, where row 3 with a stride of 5 starts 15 slots
    // after the first column.
    if (row.number < 1 || row.number > table_.rowCount()) {
        write(program_.outOfRange);
        return;
    }
    store::addFigures(figures, count, columns + row.number * count);
}

void Checker::readOther(TableWalk& walk, const Layout::OtherTable& wanted) {
    const std::span<const TableWalk::Row> rows = walk.rows();
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const Layout::OtherRow& row =
            wanted.rows[rows[at].number < std::ssize(wanted.rows) ? rows[at].number : 0];
        // With presence slot 0 nothing is read from the row. The presence mark also makes the
        // first of several records with one number count, as later ones find it set.
        if (row.presenceSlot != 0 && figures_[row.presenceSlot] == 0) {
            figures_[row.presenceSlot] = 1;
            for (const auto& [column, slot] : row.cells) {
                figures_[slot] = walk.figures(at)[column - 1];
            }
        }
    }
}

void Checker::readTexts() {
    for (std::size_t at = 0; at < texts_.size(); ++at) {
        const char* record = layout_.textFields()[at].ofRegister ? register_->units()[0].data() : record_;
        texts_[at] = {record + textFields_[at].offset, static_cast<std::size_t>(textFields_[at].width)};
    }
}

bool Checker::sameTexts(const char* other) const {
    return testedFrom_ >= testedTo_ ||
           sameBytes({record_ + testedFrom_, record_ + testedTo_}, {other + testedFrom_, other + testedTo_});
}

void Checker::write(const Message& message) {
    if (!message.isEmpty()) {
        // After sameTexts has said yes, texts_ may still point into an earlier record. That is
        // enough for the rules, but a message may print a text outside the compared range, such as
        // the row code.
        readTexts();
        message.print({figures_, texts_}, line_);
        findings_.add(line_);
    }
}

// Emptying the entry is what limits a missing table to one line per program, however many units
// follow.
void Checker::complainOnce(QString& complaint) {
    if (!complaint.isEmpty()) {
        findings_.add(gbk::encode(std::exchange(complaint, {})));
    }
}

}  // namespace morvel::check
