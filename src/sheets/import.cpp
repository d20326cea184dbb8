/*
 * Reads a workbook into tables within one transaction, which takes effect only with commit(). The
 * constructor does the reading, from workbook to table, sheet and row, and a Target carries what
 * is known of the table in hand. A BadCell ends only its row: readSheet() notes it with its place
 * and goes on, so one attempt can list several faults, and the constructor then throws a Refusal.
 * New and changed units of a register are kept in registered_, where the tables read later look up
 * their codes; so a register must come before its tables in the list.
 */
#include "sheets/import.h"

#include <QDir>
#include <algorithm>

#include "progs/exchange/takings.h"
#include "progs/registers/new_code.h"
#include "progs/registers/register_entry.h"
#include "progs/registers/unit_data.h"
#include "sheets/calc.h"
#include "sheets/export.h"
#include "sheets/sheet_layout.h"
#include "store/error.h"
#include "survey/refusal.h"
#include "survey/register_def.h"

namespace morvel::sheets {
namespace {

using survey::TableDef;

constexpr int kMostFaultsShown = 8;

// A workbook made by hand for one table may call its sheet anything but another table.
QList<int> sheetsOf(const WorkbookReader& book, const TableDef& table, bool isOnlyTable) {
    QList<int> sheets;
    bool namesTables = false;
    for (int sheet = 0; sheet < book.sheets().size(); ++sheet) {
        const auto owns = [&](const TableDef& any) { return isSheetOf(any, book.sheets()[sheet]); };
        if (owns(table)) {
            sheets << sheet;
        }
        namesTables = namesTables || (isOnlyTable && std::ranges::any_of(survey::allTables(), owns));
    }
    // With one table wanted and no sheet named after a table, the first sheet is taken: a lone
    // “Sheet1” will do, but a sheet that bears another table's name will not.
    return isOnlyTable && !namesTables && !book.sheets().isEmpty() ? QList<int>{0} : sheets;
}

// The entry form takes no figure in a cell that the table locks.
void refuseLockedFigures(const Row& row, const SheetLayout& layout, const TableDef& table, int rowNumber,
                         const store::Record& record) {
    for (int column = 1; column <= table.columnCount(); ++column) {
        if (!table.isLocked(rowNumber, column)) {
            continue;
        }
        const QString field = survey::columnField(column);
        if (record.number(field) != Decimal()) {
            throw BadCell{layout.columnOf(field),
                          QString("此格在表上为“—”，不填数，却填了“%1”").arg(layout.text(row, field))};
        }
    }
}

// A unit's record passes the tests of the register editor, in their order, and is completed as the editor
// saves it: codes trimmed, defaults filled in, and the codes that its columns make up.
void validateAsEditor(survey::Session& session, const SheetLayout& layout, const TableDef& table,
                      store::Record& record) {
    const survey::RegisterDef& def = survey::registerDef(table);
    registers::RegisterEntry entry(session, def, record.text(table.codeField()));
    for (int column = 0; column < std::ssize(def.columns); ++column) {
        entry.setText(column, record.text(def.columns[column].field));
    }
    if (table.hasSchools()) {
        entry.setOrganisationCode(record.text("jgdm"));
    }
    // The editor would ask before it deletes the unit with all its rows; a sheet cannot be asked.
    if (const QString refusal = entry.validate(registers::RegisterEntry::Purpose::SaveWithoutAsking);
        !refusal.isEmpty()) {
        // Where the entry names no column, the fault is placed at the unit's code.
        const int column = entry.refusedColumn();
        throw BadCell{layout.columnOf(column < 0 ? table.codeField() : def.columns[column].field), refusal};
    }
    // Reached only when nothing was refused. The record takes back what the entry made of the
    // texts, so it can differ from what the sheet says.
    entry.writeInto(record);
}

}  // namespace

Import::Import(survey::Session& session, const survey::TableList& tables, const QString& path)
    : session_(session), transaction_(session.store()) {
    try {
        // Declared outside the test for .xls because the converted file lives only as long as the
        // job, and readWorkbook() needs it to the end.
        std::optional<CalcJob> conversion;
        if (isXls(path)) {
            session.progress().report(QFileInfo(path).fileName());
            conversion.emplace(session.root().path("temp"));
            conversion->reportTo(session.progress(), QFileInfo(path).fileName());
        }
        readWorkbook(tables, conversion ? conversion->toXlsx(path) : path);
    } catch (const Error& error) {
        faults_ << error.message();
    }
    // found_ holds only tables with rows, so a workbook of bare headings ends here too. The
    // message takes its example from the last table, so the list must not be empty.
    if (faults_.isEmpty() && found_.empty()) {
        const QString wanted = tables.size() == 1 ? tables.front()->label() : "这些表";
        faults_ << QString("工作簿中没有%1的数据。工作表应以表号命名，如“%2”或“%3”。")
                       .arg(wanted, tables.back()->code, tables.back()->label());
    }
    if (!faults_.isEmpty()) {
        // A throw from the constructor destroys transaction_ without a commit, and with it the
        // edits made so far.
        throw Refusal(
            QString("无法装入 %1，数据没有改动：\n\n%2").arg(session.root().shown(path), faults_.join('\n')));
    }
}

void Import::readWorkbook(const survey::TableList& tables, const QString& path) {
    const WorkbookReader book(path);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        session_.progress().setPart(static_cast<int>(i), static_cast<int>(tables.size()));
        if (const QList<int> sheets = sheetsOf(book, *tables[i], tables.size() == 1); !sheets.isEmpty()) {
            readTable(book, *tables[i], sheets);
        }
    }
}

void Import::readTable(const WorkbookReader& book, const TableDef& table, const QList<int>& sheets) {
    store::TableEdit& edit = transaction_.edit(table.path);
    Target target{table, edit, session_.open(survey::registerOf(table)), session_.catalogue().rowNames(table),
                  store::Record(edit.schema())};
    for (const int sheet : sheets) {
        readSheet(book, sheet, target);
    }
    if (!table.isRegister()) {
        refuseIncompleteUnits(target);
    }
    Found found{&table};
    for (const Target::Unit& unit : std::as_const(target.units)) {
        found.rows += unit.rows.count();
    }
    if (found.rows > 0) {
        const store::Field& code = edit.schema().field(table.codeField());
        // Only units that the workbook brings lose their old rows: with A and B stored and A in
        // the workbook, B stays as it is. The rows appended above bear the same codes, so this
        // relies on removeIf() testing the stored records alone.
        found.replacedRows = edit.removeIf(
            [&](const store::RecordView& old) { return target.units.contains(old.text(code)); });
        found_.push_back(found);
    }
}

void Import::readSheet(const WorkbookReader& book, int sheet, Target& target) {
    const QString name = "工作表“" + book.sheets()[sheet] + "”";
    target.sheet = name;
    std::optional<SheetLayout> layout;
    bool hasRows = false;
    bool hasBadHeading = false;
    book.read(sheet, [&](const Row& row) {
        // The exchange must stand first, where it is evaluated for every row: it notes that the
        // sheet has rows, and makes the first one report at once.
        if (!std::exchange(hasRows, true) || row.number % 2048 == 0) {
            session_.progress().report(target.table.caption, static_cast<std::size_t>(row.done * 1000), 1000);
        }
        for (const StrayCell& stray : row.strays) {
            addFault(QString("%1第 %2 行 %3 列：单元格的位置写作“%4”，不是这一行中的单元格")
                         .arg(name, QString::number(row.number), stray.column, stray.reference));
        }
        try {
            // Until a row proves to be the heading, the layout stays empty and rows are passed
            // over. After a bad heading the rest is passed over as well, or each row would be
            // tried as a heading and could add a fault.
            if (layout) {
                readRow(row, *layout, target);
            } else if (!hasBadHeading) {
                layout = SheetLayout::of(row, target.table, target.edit.schema());
            }
        } catch (const BadCell& bad) {
            hasBadHeading = !layout;
            addFault(QString("%1第 %2 行 %3 列：%4")
                         .arg(name, QString::number(row.number), columnName(bad.column), bad.why));
        }
    });
    // A sheet without rows is no fault, and a bad heading has been noted already.
    if (hasRows && !layout && !hasBadHeading) {
        const QString& code = target.table.codeField();
        addFault(QString("%1没有含“%2”或“%3”的栏目行").arg(name, code, target.table.headerOf(code)));
    }
}

void Import::readRow(const Row& row, const SheetLayout& layout, Target& target) {
    const TableDef& table = target.table;
    const int codeColumn = layout.columnOf(table.codeField());
    const QString code = layout.text(row, table.codeField());
    // Rows of one unit usually follow each other, so the unit is looked up only when the code
    // changes. An empty code has to be asked for separately: it equals the unit that no row has
    // set yet, and would slip past the test.
    if (code != target.unit || code.isEmpty()) {
        turnToUnit(code, codeColumn, target);
    }

    const QString rowCode = layout.text(row, "bh");
    const int number = rowCode.toInt();
    // toInt() also reads spellings such as “+1” and gives 0 for what is no number, so the text is
    // compared with the one spelling of the code. The range comes first, as the number serves as
    // an index below.
    if (!table.isRegister() &&
        (number < 1 || number > target.rowNames.size() || rowCode != survey::rowCode(number))) {
        throw BadCell{layout.columnOf("bh"), QString("%1 没有编号“%2”").arg(table.label(), rowCode.left(10))};
    }
    Target::Unit& unit = target.units[code];
    if (unit.rows.test(number)) {
        throw table.isRegister()
            ? BadCell{codeColumn, QString("代码 %1 重复").arg(code)}
            : BadCell{layout.columnOf("bh"), QString("%1 的编号 %2 重复").arg(code, rowCode)};
    }
    // Marked before the values are read, so that a row refused further down, which has its own
    // fault, is not reported as absent too.
    unit.rows.set(number);
    unit.sheet = target.sheet;

    // For a table, the header holds what turnToUnit() stamped from the unit's register; the row's
    // own cells are then read over it.
    store::Record record = target.header;
    // A row without the unit's name was typed in short: the register and the catalogue supply the rest.
    layout.read(row, record, layout.text(row, table.nameField()).isEmpty());
    // Stamped once more after the reading, so that a unit changed by this workbook prevails over
    // older attributes typed in the row.
    if (const auto changed = registered_.find(code); changed != registered_.end() && !table.isRegister()) {
        registers::stampRow(record, table, changed->second);
    }
    if (table.isRegister()) {
        validateAsEditor(session_, layout, table, record);
    } else {
        record.setText("bhname", target.rowNames[number - 1]);
        refuseLockedFigures(row, layout, table, number, record);
    }
    target.edit.append(record);
    if (table.isRegister()) {
        registerUnit(record, target);
    }
}

// A changed name, and the attributes, reach the unit's rows in all tables, as the register editor pushes
// them: those stored now, and those that the workbook brings.
void Import::registerUnit(const store::Record& record, Target& target) {
    const QString code = record.text(target.table.codeField());
    const store::RecordList stored = target.registered.find(code);
    const std::string_view bytes(record.data(), record.schema().recordSize());
    // A unit whose record is the same byte for byte is not pushed, which spares rewriting its rows
    // in the other tables.
    if (stored.empty() || bytes != std::string_view(stored.front().data(), bytes.size())) {
        registers::pushUnit(session_, transaction_, target.table, record);
        registered_.emplace(code, record);
    }
    if (stored.empty()) {
        newCodes_[&target.table].insert(code);
    }
}

// A unit's rows are all or none of its table's: the entry form could not add the missing ones.
void Import::refuseIncompleteUnits(const Target& target) {
    QStringList codes = target.units.keys();
    // Sorted so that, when the list of faults fills up, the lowest codes are the ones shown.
    codes.sort();
    for (const QString& code : std::as_const(codes)) {
        const Target::Unit& unit = target.units[code];
        if (const QString missing = survey::absentRows(unit.rows, static_cast<int>(target.rowNames.size()));
            !missing.isEmpty()) {
            addFault(QString("%1中%2“%3”缺少编号 %4 的行")
                         .arg(unit.sheet, target.table.headerOf(target.table.codeField()), code, missing));
        }
    }
}

void Import::turnToUnit(const QString& code, int column, Target& target) {
    const TableDef& table = target.table;
    const QString what = table.headerOf(table.codeField()) + "“" + code.left(30) + "”";
    if (!survey::isAreaCode(code)) {
        throw BadCell{column, what + "不是 12 位数字"};
    }
    if (table.isRegister()) {
        // The kind of code must fit the register: one ending in 000 belongs in a register without
        // schools, and is refused in one with schools.
        if (table.hasSchools() != survey::isSchoolCode(code)) {
            throw BadCell{column, what + (table.hasSchools() ? "的后三位不应全为零" : "的后三位应全为零")};
        }
        // A new code is tested as the register chooser tests one that the user types.
        if (target.registered.find(code).empty()) {
            if (const QString refusal = registers::refusalOfNewCode(session_, table, code);
                !refusal.isEmpty()) {
                throw BadCell{column, refusal};
            }
        }
    } else if (const auto added = registered_.find(code); added != registered_.end()) {
        // The workbook's version of the unit goes before the stored one, which it is to replace.
        registers::stampRow(target.header, table, added->second);
    } else if (const store::RecordList stored = target.registered.find(code); !stored.empty()) {
        registers::stampRow(target.header, table, stored.front());
    } else {
        throw BadCell{column, what + "不在代码库中，请先在代码编辑中输入"};
    }
    // Set only when the code has passed. A refused code leaves unit and header as they were, still
    // matching each other, and is tested again on its next row.
    target.unit = code;
}

// A code registered here anew is that unit's, whatever code it replaced.
void Import::commit() {
    for (const auto& [table, codes] : newCodes_) {
        // This works through the same transaction, so it has to come before the commit.
        exchange::keepCodeTakings(session_.store(), transaction_, *table, codes);
    }
    transaction_.commit();
}

void Import::addFault(const QString& fault) {
    // The ninth fault is not added but ends the reading: the Error passes through readSheet() to
    // the constructor, which adds its text as the last line of the list.
    if (faults_.size() == kMostFaultsShown) {
        throw Error("其余的错误没有列出，请改正以上各处后再装入。");
    }
    faults_ << fault;
}

QStringList workbooksOnOffer(survey::Session& session, const QString& preferred) {
    QFileInfoList files =
        QDir(session.root().path("xls")).entryInfoList({"*.xls", "*.xlsx"}, QDir::Files, QDir::Time);
    files.removeIf(
        [](const QFileInfo& file) { return file.fileName().startsWith("~$"); });  // marks an open workbook
    // The files come newest first, and a stable partition keeps that order behind the preferred
    // one: c, a, b with b preferred becomes b, c, a.
    std::stable_partition(files.begin(), files.end(), [&](const QFileInfo& file) {
        return file.fileName().compare(preferred, Qt::CaseInsensitive) == 0;
    });
    QStringList paths;
    for (const QFileInfo& file : files) {
        paths << file.filePath();
    }
    return paths;
}

}  // namespace morvel::sheets
