/*
 * Turns the rows of a print table into a sheet, whose cells are then read from those rows on
 * demand. composeSheet chooses between an empty face form, which needs no print table, a code list
 * and a sheet of figures. The last two fill a Grid column by column, and its finish then moves the
 * Grid into the sheet as the cell function. The sheet's columns and the Grid's sources must
 * therefore stay in step, index for index.
 */
#include "reports/compose.h"

#include <QRegularExpression>

#include "reports/print_table.h"
#include "reports/ruler.h"
#include "survey/session.h"

namespace morvel::reports {
namespace {

using Part = Layout::Part;
using Type = Sheet::Column::Type;
using store::Field;
using store::RecordView;
using survey::Session;
using survey::TableDef;

// Measured in place of the widest figure on an empty form, where zeros print blank and would leave
// no hint of the width needed.
constexpr char kRoomToWrite[] = "0000";
constexpr char kFaceTitle[] = "学校基本情况";

// These are full-width blanks, each as wide as a Chinese character, so that they leave room for
// one.
QString blanks(int count) {
    return QString(count, u'　');
}

Sheet headed(Session& session, const TableDef& table) {
    return {.label = table.label(),
            .title = table.title().isEmpty() ? table.caption : table.title(),
            .period = session.schoolYear()};
}

// `entry` is the register record of the school or unit that reports `table`, or none.
void addSignatures(Sheet& sheet, const TableDef& table, const store::RecordList& entry) {
    // Without a register record the names come out empty, and the titles of the signers still
    // print.
    const auto name = [&entry](const QString& field) {
        return entry.empty() ? QString() : entry.front().text(field);
    };
    // The date is left open for the pen. `%2` stands twice, so its one argument of two blanks
    // serves both month and day, while the year gets three.
    sheet.signatures = {{"单位负责人", name(table.hasSchools() ? "xxxz" : "dwfzr")},
                        {"填表人", name("tbr")},
                        {"填表日期", QString("%1年%2月%2日").arg(blanks(3), blanks(2))}};
}

// A table of many units is reported by the user's own unit, whose head signs it.
void addReporter(Session& session, Sheet& sheet) {
    const TableDef& supervisors = survey::supervisorRegister();
    store::RecordList entry;
    // For a user at school level no record is sought: the signatures stay without names and the
    // unit line stays empty, which codeList relies on when it adds its count.
    if (session.userLevel() != survey::Level::School) {
        entry = session.open(supervisors).find(survey::codeOfArea(session.userArea()));
    }
    addSignatures(sheet, supervisors, entry);
    if (!entry.empty()) {
        sheet.unitLine = QString("填报单位：%1　%2")
                             .arg(entry.front().text("distcode"), entry.front().text("distname").trimmed());
    }
}

void addUnit(Session& session, Sheet& sheet, const TableDef& table, const RecordView& row) {
    const QString code = row.text(table.codeField());
    sheet.unitName = row.text(table.nameField());
    // A row without a code, as on a form still to be filled in, gets nine wide blanks in its
    // place. The register is then not searched for signers either.
    sheet.unitLine = QString("%1：%2　　%3：%4")
                         .arg(table.headerOf(table.codeField()), code.isEmpty() ? blanks(9) : code,
                              table.headerOf(table.nameField()), sheet.unitName);
    addSignatures(sheet, table, code.isEmpty() ? store::RecordList() : registerEntry(session, table, code));
}

// The fields from `first` on, but for those that only spell out another. Above a grid, the line of signatures
// under it names the signers.
std::vector<Sheet::Detail> faceOf(const TableDef& unitRegister, const std::optional<Prepared>& entry,
                                  int first, bool aboveGrid) {
    // Both patterns are anchored to the whole name: `sx1` is left out, but `sxcode` is not.
    static const QRegularExpression spelledOut(R"(^(sx\d+|xzxx)$)");
    static const QRegularExpression signer(R"(^(xxxz|dwfzr|tbr)$)");
    std::vector<Sheet::Detail> details;
    for (const survey::TextField& field : std::span(unitRegister.textFields).subspan(first)) {
        if (!field.name.contains(spelledOut) && !(aboveGrid && field.name.contains(signer))) {
            details.push_back({field.header, entry ? entry->rows.front().text(field.name) : QString()});
        }
    }
    return details;
}

// The face comes from a print table of its own, prepared separately, which may hold another unit
// than the figures do. It is shown only if the first rows of both carry the same code; otherwise
// the sheet goes without a face. An empty form has no unit to compare and always gets a blank
// face.
void addFace(Session& session, Sheet& sheet, const TableDef& unitRegister, const Prepared& prepared) {
    constexpr int kAfterCodeAndName = 2;
    const QString& code = unitRegister.codeField();
    if (prepared.purpose == Purpose::EmptyForm) {
        sheet.face = faceOf(unitRegister, std::nullopt, kAfterCodeAndName, true);
    } else if (const auto entry = readPrepared(session, printTableOf(unitRegister));
               entry && entry->rows.front().text(code) == prepared.rows.front().text(code)) {
        sheet.face = faceOf(unitRegister, entry, kAfterCodeAndName, true);
    }
}

// Gathers a sheet's columns from the fields of a print table.
class Grid {
public:
    explicit Grid(Prepared prepared) : prepared_(std::move(prepared)) {}

    // The source is added together with the column, since operator() finds it by the column's
    // index. The field is looked up in the schema of the first row, so there must be at least one
    // row.
    void addText(Sheet& sheet, const QString& field, Sheet::Column column) {
        column.header = prepared_.source->headerOf(field);
        sheet.columns.push_back(std::move(column));
        sources_.push_back({prepared_.rows.front().schema().field(field)});
    }

    // Data columns count from 1, hence the `number - 1` for the definition.
    void addFigures(Sheet& sheet, int number) {
        static const QRegularExpression numbering(R"(^\s*\d+\s*[.．、]\s*)");
        const survey::Column& column = prepared_.source->columns[number - 1];
        const Field& field = prepared_.rows.front().schema().field(survey::columnField(number));
        Decimal least;
        Decimal most;
        for (const RecordView row : prepared_.rows) {
            const Decimal figure = row.number(field);
            least = std::min(least, figure);
            most = std::max(most, figure);
        }
        // The longest text belongs to the least or the greatest figure, so only these two are
        // spelled out. With -12 and 7 and no decimals the lengths are 3 and 1, and "000" is
        // measured; the minus sign counts as a digit.
        const auto digits =
            std::max(least.toString(field.decimals).size(), most.toString(field.decimals).size());
        // The number in front of a header is dropped because the mark already shows it: "12、女"
        // becomes "女".
        sheet.columns.push_back({.header = column.folding().remove(numbering),
                                 .mark = QString::number(number),
                                 .type = Type::Figure,
                                 .widest = isEmptyForm() ? kRoomToWrite : QString(digits, '0'),
                                 .group = prepared_.source->groupFoldingOf(number)});
        // A number other than 0 tells operator() that this is a figure; addText leaves it at 0.
        sources_.push_back({field, number});
    }

    // The row count is taken before the move. After this call the Grid is spent and can take no
    // more columns.
    void finish(Sheet& sheet) {
        sheet.rowCount = static_cast<int>(prepared_.rows.size());
        sheet.cell = std::move(*this);
    }

    Sheet::Cell operator()(int row, int column) const {
        const RecordView record = prepared_.rows[row];
        const auto& [field, number] = sources_[column];
        if (number == 0) {
            return {indented(record.text(field))};
        }
        // A figure in a locked cell is a mistake, which must show.
        const bool locked = prepared_.source->isLocked(record.text("bh").toInt(), number);
        const Decimal figure = record.number(field);
        // A zero prints only in an open cell of a filled sheet. In a locked cell 0 gives a blank
        // and 5 gives "5", both marked as locked; on an empty form zeros are blank everywhere.
        const bool blank = figure == 0 && (locked || isEmptyForm());
        return {blank ? QString() : figure.toString(field.decimals), locked};
    }

private:
    struct Source {
        Field field;
        int number = 0;  // of a data column
    };

    bool isEmptyForm() const { return prepared_.purpose == Purpose::EmptyForm; }

    Prepared prepared_;
    std::vector<Source> sources_;
};

Sheet faceForm(Session& session, const TableDef& schools) {
    Sheet sheet = headed(session, schools);
    sheet.title = kFaceTitle;
    sheet.unitName = "空表";
    // Starts at field 0 and keeps the signers, as neither a unit line nor a grid shows them here.
    sheet.face = faceOf(schools, std::nullopt, 0, false);
    addSignatures(sheet, schools, {});
    return sheet;
}

Sheet codeList(Session& session, const Prepared& prepared) {
    const TableDef& units = *prepared.source;
    Sheet sheet = headed(session, units);
    // A kind that is named for its schools does not name them twice: 工读学校代码表.
    const QString& kind = units.kind->title;
    const QString title =
        kind.endsWith("学校") && units.title().startsWith("学校") ? units.title().mid(2) : units.title();
    sheet.title = units.family == survey::Family::Other ? "主管代码表" : kind + title;
    addReporter(session, sheet);
    const QString count =
        QString("共 %1 %2").arg(prepared.rows.size()).arg(units.hasSchools() ? "所学校" : "个单位");
    // The unit line is still empty if addReporter found no reporting unit; the count then stands
    // alone, without the gap before it.
    sheet.unitLine = sheet.unitLine.isEmpty() ? count : sheet.unitLine + "　　" + count;
    Grid grid(prepared);
    grid.addText(sheet, units.codeField(), {.type = Type::Code, .repeated = true});
    grid.addText(sheet, units.nameField(), {.repeated = true});
    // The order here is the order in print. Registers differ in their fields, so those that this
    // one lacks are passed over.
    for (const QString field : {"xz", "jgdm", "sxcode", "yzbm", "xxdz", "lxdh", "xxxz", "dwfzr", "tbr"}) {
        if (units.hasField(field)) {
            const bool inWords = QStringList{"xxdz", "xxxz", "dwfzr", "tbr"}.contains(field);
            grid.addText(sheet, field, {.type = inWords ? Type::Name : Type::Code});
        }
    }
    grid.finish(sheet);
    return sheet;
}

// Looking at the first and last rows is enough only while the rows of a unit stand together in
// order of code. A transcription table is treated as a list even if it holds a single unit.
bool holdsOneUnit(const Prepared& prepared) {
    const QString& code = prepared.source->codeField();
    return prepared.source->family != survey::Family::Transcription &&
           prepared.rows.front().text(code) == prepared.rows.back().text(code);
}

Sheet figures(Session& session, const Layout& layout, const Prepared& prepared) {
    const TableDef& table = *prepared.source;
    Sheet sheet = headed(session, table);
    Grid grid(prepared);
    // The mark is chosen by the number of columns so far, so labels must come before figures and
    // may be four at most. With many units 甲 to 丁 are used up; with one unit `bhname` is 甲 and
    // `bh` 乙.
    const QString marks = "甲乙丙丁";
    const auto addLabel = [&](const QString& field, Type type, bool grouped) {
        grid.addText(
            sheet, field,
            {.mark = marks[sheet.columns.size()], .type = type, .repeated = true, .grouped = grouped});
    };
    if (holdsOneUnit(prepared)) {
        addUnit(session, sheet, table, prepared.rows.front());
        if (layout.face) {
            addFace(session, sheet, *layout.face, prepared);
        }
    } else {
        addLabel(table.codeField(), Type::Code, true);
        addLabel(table.nameField(), Type::Name, true);
        addReporter(session, sheet);
    }
    addLabel("bhname", Type::Name, false);
    addLabel("bh", Type::Code, false);

    // The two halves of a split table meet without overlap: with `continuesAt` 9 the leading part
    // has columns 1 to 8 and the remaining part starts at 9. Marks keep the numbers of the whole
    // table.
    const int first = layout.part == Part::Remaining ? layout.continuesAt : 1;
    const int last = layout.part == Part::Leading ? layout.continuesAt - 1 : table.columnCount();
    for (int column = first; column <= last; ++column) {
        // A third of the way to a preview: laying the sheet out on pages takes the rest.
        session.progress().report(table.caption, column - first, 3 * (last - first + 1));
        grid.addFigures(sheet, column);
    }
    grid.finish(sheet);

    if (layout.part == Part::Remaining) {
        sheet.label += "续表";
    }
    if (prepared.purpose == Purpose::Superposition) {
        sheet.label.replace("过录表", "迭加表");
    } else if (prepared.purpose == Purpose::EmptyForm) {
        // Must come after addUnit, which has set the name from the first row.
        sheet.unitName = "空表";
    }
    return sheet;
}

}  // namespace

QString emptyFormCaption(const TableDef& table) {
    return table.isRegister() && table.hasSchools() ? table.label() + "  " + kFaceTitle : table.caption;
}

std::optional<Sheet> composeSheet(Session& session, const Layout& layout) {
    // Decided before any reading, since a face form has no rows to wait for. Such a layout must
    // have its `face` set.
    if (layout.part == Part::Face) {
        return faceForm(session, *layout.face);
    }
    const std::optional<Prepared> prepared = readPrepared(session, layout.printTable);
    if (!prepared) {
        return std::nullopt;
    }
    // Both makers use the first row unasked, so readPrepared must return nothing rather than an
    // empty list of rows.
    return layout.part == Part::CodeList ? codeList(session, *prepared) : figures(session, layout, *prepared);
}

}  // namespace morvel::reports
