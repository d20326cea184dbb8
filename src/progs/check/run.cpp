#include "progs/check/run.h"

#include <algorithm>
#include <cstring>

#include "progs/check/checked_file.h"
#include "progs/check/step_runner.h"
#include "progs/check/unit_cursor.h"
#include "survey/shared_tables.h"

namespace morvel::check {
namespace {

using store::Field;
using store::RecordView;
using survey::Session;
using survey::TableDef;

constexpr std::size_t kUnitsPerReport = 512;

// A table, open for the units of one run: all of them, or those whose code begins with the handed-over one.
struct Source {
    Source(const store::Table& table, const TableDef& definition,
           const std::optional<std::string>& handedOver)
        : schema(table.schema()),
          units(recordsOf(table, table.field(definition.codeField()), handedOver),
                table.field(definition.codeField())) {
        for (int column = 1; column <= definition.columnCount(); ++column) {
            columns.push_back(schema.field(survey::columnField(column)));
        }
        if (!definition.isRegister()) {
            rowCode = schema.field("bh");
        }
    }

    static store::RecordList recordsOf(const store::Table& table, const Field& code,
                                       const std::optional<std::string>& handedOver) {
        return handedOver ? table.withPrefix(handedOver->substr(0, code.width)) : table.ordered();
    }

    store::Schema schema;
    UnitCursor units;
    Field rowCode;  // of no width in a register
    std::vector<Field> columns;
};

// One run of one program.
class Run {
public:
    Run(Session& session, const Program& program, Units units)
        : session_(session),
          program_(program),
          layout_(program.layout),
          table_(layout_.table()),
          figures_(layout_.slotCount()),
          texts_(layout_.textFields().size()) {
        if (units == Units::HandedOver) {
            const store::Table record = session.store().open(survey::sharedPath("xxdm1"));
            const QString field = table_.hasSchools() ? "chkxxdm" : "chkdist";
            handedOver_ = record.empty() ? std::string(record.field(field).width, ' ')
                                         : std::string(record.first()->bytes(field));
        }
    }

    void writeTitle() {
        program_.title.print({}, line_);
        session_.messages().start(kTitleIndent, gbk::decode(line_));
    }

    void checkUnits() {
        const bool needsRegister = table_.hasSchools() && !table_.isRegister();
        if ((needsRegister && !open(survey::table(table_.registerCode), register_)) || !open(table_, own_)) {
            return;
        }
        UnitCursor& units = own_->units;
        if (handedOver_ && units.total() == 0) {
            giveUp(*handedOver_, " 不存在");
            return;
        }
        prepare();
        for (std::size_t count = 0; (count == 0 || !handedOver_) && units.next(); ++count) {
            if (count % kUnitsPerReport == 0) {
                session_.progress().report(table_.caption, units.done(), units.total());
            }
            if (register_ && !register_->units.seek(units.code())) {
                giveUp(units.storedCode(), "在代码库中不存在");
                return;
            }
            checkUnit();
        }
    }

private:
    bool open(const TableDef& definition, std::optional<Source>& source) {
        const CheckedFile file(session_, definition);
        if (file.table) {
            source.emplace(*file.table, definition, handedOver_);
        } else {
            session_.messages().add(file.complaint);
        }
        return source.has_value();
    }

    void giveUp(std::string_view code, const QString& reason) {
        const QString noun = table_.hasSchools() ? "学校" : "单位";
        session_.messages().add(table_.code + "->" + noun + "[" + gbk::decode(code) + "]" + reason +
                                "  无法校验");
    }

    void prepare() {
        std::vector<bool> usable;
        for (const Layout::OtherTable& other : layout_.otherTables()) {
            const CheckedFile file(session_, *other.table);
            usable.push_back(file.table.has_value());
            complaints_ << file.complaint;
            others_.emplace_back();
            if (file.table) {
                others_.back().emplace(*file.table, *other.table, handedOver_);
            }
        }
        for (const Layout::TextField& text : layout_.textFields()) {
            const Field& field = (text.ofRegister ? register_ : own_)->schema.field(text.name);
            textFields_.push_back(field);
            // Only messages read the row code as a text, so no test depends on it.
            if (!text.ofRegister && field != own_->rowCode) {
                testedFrom_ = std::min(testedFrom_, field.offset);
                testedTo_ = std::max(testedTo_, field.offset + field.width);
            }
        }
        const auto listener = [this](const Step& step, bool skipped) {
            skipped ? complainOnce(step) : write(step.message);
        };
        rowSteps_.emplace(program_.rowSteps, usable, listener);
        unitSteps_.emplace(program_.unitSteps, usable, listener);
    }

    void checkUnit() {
        const UnitCursor& unit = own_->units;
        std::ranges::fill(figures_, 0);
        for (std::size_t at = 0; at < others_.size(); ++at) {
            if (others_[at] && others_[at]->units.seek(unit.code())) {
                readOther(*others_[at], layout_.otherTables()[at]);
            }
        }
        for (std::size_t at = 0; at < unit.size(); ++at) {
            readTexts(unit[at]);
            textsVersion_ += at == 0 || !sameTexts(unit[at], unit[at - 1]);
            checkRecord(unit[at]);
            if (at + 1 < unit.size() && unit[at + 1].bytes(own_->rowCode) == unit[at].bytes(own_->rowCode)) {
                write(program_.repeated);
            }
        }
        unitSteps_->run(figures_, texts_, textsVersion_);
    }

    void checkRecord(const RecordView& record) {
        const int row = rowNumber(record.bytes(own_->rowCode));
        const std::size_t count = own_->columns.size();
        std::int64_t* const columns = figures_.data() + Layout::kFirstColumnSlot;
        std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
        for (std::size_t column = 0; column < count; ++column) {
            columns[column] = record.number(own_->columns[column]).hundredths();
            lowest = std::min(lowest, columns[column]);
        }
        figures_[Layout::kRowSlot] = Decimal(row).hundredths();
        figures_[Layout::kLowestSlot] = lowest;
        rowSteps_->run(figures_, texts_, textsVersion_);

        if (row < 1 || row > table_.rowCount()) {
            write(program_.outOfRange);
            return;
        }
        std::int64_t* const cells = columns + row * count;
        for (std::size_t column = 0; column < count; ++column) {
            cells[column] += columns[column];
        }
    }

    void readOther(const Source& source, const Layout::OtherTable& wanted) {
        for (std::size_t at = 0; at < source.units.size(); ++at) {
            const RecordView record = source.units[at];
            const std::size_t number = rowNumber(record.bytes(source.rowCode));
            const Layout::OtherRow& row = wanted.rows[number < wanted.rows.size() ? number : 0];
            if (row.presenceSlot != 0 && figures_[row.presenceSlot] == 0) {
                figures_[row.presenceSlot] = 1;
                for (const auto& [column, slot] : row.cells) {
                    figures_[slot] = record.number(source.columns[column - 1]).hundredths();
                }
            }
        }
    }

    void readTexts(const RecordView& record) {
        for (std::size_t at = 0; at < texts_.size(); ++at) {
            texts_[at] =
                (layout_.textFields()[at].ofRegister ? register_->units[0] : record).bytes(textFields_[at]);
        }
    }

    bool sameTexts(const RecordView& a, const RecordView& b) const {
        return testedFrom_ >= testedTo_ ||
               std::memcmp(a.data() + testedFrom_, b.data() + testedFrom_, testedTo_ - testedFrom_) == 0;
    }

    void write(const Message& message) {
        if (!message.isEmpty()) {
            message.print({figures_, texts_}, line_);
            session_.messages().addBytes(line_);
        }
    }

    void complainOnce(const Step& step) {
        for (const std::size_t table : step.tables) {
            if (!complaints_[table].isEmpty()) {
                session_.messages().add(std::exchange(complaints_[table], {}));
            }
        }
    }

    Session& session_;
    const Program& program_;
    const Layout& layout_;
    const TableDef& table_;
    std::optional<std::string> handedOver_;

    std::optional<Source> register_;
    std::optional<Source> own_;
    std::vector<std::optional<Source>> others_;
    QStringList complaints_;  // about the other tables, until they are written
    std::vector<Field> textFields_;
    int testedFrom_ = std::numeric_limits<int>::max();  // the bytes of a record that hold its text fields
    int testedTo_ = 0;
    std::optional<StepRunner> rowSteps_;
    std::optional<StepRunner> unitSteps_;

    std::vector<std::int64_t> figures_;
    std::vector<std::string_view> texts_;
    std::size_t textsVersion_ = 0;
    std::string line_;
};

}  // namespace

void run(Session& session, const Program& program, Units units, Title title) {
    Run run(session, program, units);
    if (title == Title::Own) {
        run.writeTitle();
    }
    run.checkUnits();
}

void run(Session& session, const survey::TableList& tables, Units units, const CompileOptions& options) {
    for (std::size_t at = 0; at < tables.size(); ++at) {
        session.progress().setPart(static_cast<int>(at), static_cast<int>(tables.size()));
        run(session, compile(*tables[at], options), units);
    }
    session.progress().setPart(0, 1);
}

survey::TableList checkedTables(const survey::Kind& kind, survey::Family family) {
    survey::TableList tables = survey::tablesWithRegister(kind, family);
    std::erase_if(tables, [](const TableDef* table) { return table->unchecked; });
    return tables;
}

QString familyTitle(const survey::Kind& kind, survey::Family family) {
    return kind.title + (family == survey::Family::School ? "学校基表" : "县（乡）基表");
}

}  // namespace morvel::check
