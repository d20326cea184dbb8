// Takes tables in from a workbook, all or nothing: the rows of each unit that it has, which must be all of
// the table's rows, replace that unit's rows. What the entry form or the register editor would refuse, the
// workbook may not bring. Construction reads and tests the whole workbook and changes nothing; every fault
// is an Error that names its sheet, row and column.
//
//     Import import(session, survey::tablesWithRegister(kind, Family::School), path);
//     if (desk.ask(summaryOf(import.tables()))) import.commit();
#pragma once

#include <QHash>
#include <bitset>
#include <map>
#include <set>

#include "store/transaction.h"
#include "survey/definitions.h"

namespace morvel::survey {
class Session;
}

namespace morvel::sheets {

class SheetLayout;
class WorkbookReader;
struct Row;

class Import {
public:
    // A table that the workbook has rows of: how many, and how many stored rows they replace.
    struct Found {
        const survey::TableDef* table;
        std::size_t rows = 0;
        std::size_t replacedRows = 0;
    };

    // The workbook is an .xlsx or an .xls. A register among the tables must come first: its units then count
    // as registered for the others.
    Import(survey::Session& session, const survey::TableList& tables, const QString& path);

    // The tables of which the workbook has rows; never none.
    const std::vector<Found>& tables() const { return found_; }

    void commit();

private:
    // The table in hand.
    struct Target {
        struct Unit {
            std::bitset<100> rows;  // a register's record is row 0
            QString sheet;          // where its last row stands
        };

        const survey::TableDef& table;
        store::TableEdit& edit;
        store::Table registered;
        QStringList rowNames;
        store::Record header;  // of the unit in hand, from its register record
        QHash<QString, Unit> units;
        QString unit;
        QString sheet;  // the sheet in hand, as a message names it
    };

    void readWorkbook(const survey::TableList& tables, const QString& path);
    void readTable(const WorkbookReader& book, const survey::TableDef& table, const QList<int>& sheets);
    void readSheet(const WorkbookReader& book, int sheet, Target& target);
    void readRow(const Row& row, const SheetLayout& layout, Target& target);
    void turnToUnit(const QString& code, int column, Target& target);
    void registerUnit(const store::Record& record, Target& target);
    void refuseIncompleteUnits(const Target& target);
    void addFault(const QString& fault);

    survey::Session& session_;
    store::Transaction transaction_;
    // The register's records that the workbook adds or changes. The unit's rows in the other tables take
    // their name and attributes from them, whatever their own sheets still show.
    std::map<QString, store::Record> registered_;
    std::map<const survey::TableDef*, std::set<QString>> newCodes_;  // by register
    std::vector<Found> found_;
    QStringList faults_;
};

// The real paths of the workbooks in the folder xls, the newest first; but those named `preferred`, in any
// letter case, before all others.
QStringList workbooksOnOffer(survey::Session& session, const QString& preferred = {});

}  // namespace morvel::sheets
