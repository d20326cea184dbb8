// One program at work: the frame around its rules, from the opening of its tables to the last unit.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "progs/check/findings.h"
#include "progs/check/step_runner.h"
#include "progs/check/table_walk.h"

namespace morvel::check {

class Checker {
public:
    Checker(const Program& program, TableWalks& walks);
    Checker(const Checker&) = delete;

    // The walk over the checked table; null once the program has ended.
    const TableWalk* walk() const { return own_ && own_->units().size() > 0 ? own_ : nullptr; }
    // Checks the unit that walk() stands on. The other walks must have reached it.
    void checkUnit();

    Findings& findings() { return findings_; }

private:
    TableWalk* open(const survey::TableDef& table);
    void giveUp(std::string_view code, const QString& reason);
    void prepare();

    void readOther(TableWalk& walk, const Layout::OtherTable& wanted);
    void readTexts();
    bool sameTexts(const char* other) const;
    void checkRecord(const TableWalk::Row& row, const std::int64_t* figures, bool textsChanged);
    void write(const Message& message);
    void complainOnce(QString& complaint);

    const Program& program_;
    const Layout& layout_;
    const survey::TableDef& table_;
    TableWalks& walks_;
    Findings findings_;

    TableWalk* register_ = nullptr;  // only for a school's statistical table
    TableWalk* own_ = nullptr;
    std::vector<TableWalk*> others_;
    QStringList complaints_;  // about the other tables, until they are written
    std::vector<store::Field> textFields_;
    int testedFrom_ = 0;  // the bytes of a record that hold the texts which rules may test
    int testedTo_ = 0;
    // The runner for all rows, or one made for the row number where guards read it.
    static constexpr std::size_t kRowNumbers = 100;
    StepRunner& rowSteps(int row);

    std::vector<bool> usable_;  // which of the other tables could be opened
    StepRunner::Listener listener_;
    std::optional<StepRunner> allRows_;
    std::vector<std::optional<StepRunner>> rowSteps_;  // by row number; none if no guard reads it
    std::optional<StepRunner> unitSteps_;
    std::uint64_t textsVersion_ = 0;  // counts the changes of texts_

    const char* record_ = nullptr;
    std::vector<std::int64_t> figures_;
    std::vector<std::string_view> texts_;
    std::string line_;
};

}  // namespace morvel::check
