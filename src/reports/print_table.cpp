/*
 * Copies rows of a source table into a print table and stamps each with the source's code and a
 * purpose, by which readPrepared finds the source again. The preparers differ in the rows they
 * choose; Filler creates the table, takes the rows and commits them in one transaction. A face is
 * filled after the grid, in a transaction of its own.
 */
#include "reports/print_table.h"

#include <algorithm>

#include "reports/layouts.h"
#include "reports/listing_choice.h"
#include "store/error.h"
#include "store/transaction.h"
#include "survey/refusal.h"
#include "survey/session.h"

namespace morvel::reports {
namespace {

using store::Field;
using store::RecordView;
using survey::Family;
using survey::Session;
using survey::TableDef;

constexpr std::size_t kRowsPerReport = 4096;
constexpr std::size_t kSteps = 1000;

// Writes a print table anew. Going through the source's `rows` takes the first half of what it reports, the
// commit the second.
class Filler {
public:
    Filler(Session& session, const QString& printTable, const TableDef& source, const store::Schema& fields,
           Purpose purpose, std::size_t rows = 0)
        : progress_(session.progress()),
          caption_(source.caption),
          rows_(rows),
          transaction_(session.store()),
          edit_(transaction_.create(printTable, marked(fields))),
          row_(edit_.schema()) {
        // The stamps are set once, since row_ is reused for each record; add() relies on copyFrom
        // leaving them in place.
        row_.setText("tabcode", source.code);
        row_.setText("purpose", QChar(static_cast<char>(purpose)));
    }

    void add(const RecordView& record) {
        row_.copyFrom(record);
        edit_.append(row_);
    }

    // Every few thousand rows of the source.
    void visited(std::size_t done) const {
        if (done % kRowsPerReport == 0) {
            // The total is doubled to leave room for the commit: row 8192 of 10000 is reported as
            // 8192 of 20000.
            progress_.report(caption_, done, 2 * rows_);
        }
    }

    void commit() {
        transaction_.commit([this](const QString&, double done) {
            // Carries on from the halfway mark: a commit that is half done gives 1500 of 2000.
            progress_.report(caption_, static_cast<std::size_t>((1 + done) * kSteps), 2 * kSteps);
        });
    }

private:
    static store::Schema marked(const store::Schema& schema) {
        std::vector<Field> fields = schema.fields();
        fields.push_back(Field::text("tabcode", 10));
        fields.push_back(Field::text("purpose", 1));
        return store::Schema(std::move(fields));
    }

    const survey::Progress& progress_;
    QString caption_;
    std::size_t rows_;
    // The order of these three members matters: edit_ is made by transaction_, and row_ takes its
    // schema from edit_.
    store::Transaction transaction_;
    store::TableEdit& edit_;
    store::Record row_;
};

void fill(Session& session, const QString& printTable, const TableDef& source, const store::RecordList& rows,
          Purpose purpose = Purpose::Figures) {
    // An empty list has no first row to take the fields from, so the definition's own schema
    // stands in.
    Filler filler(session, printTable, source, rows.empty() ? source.schema() : rows.front().schema(),
                  purpose, rows.size());
    std::size_t done = 0;
    for (const RecordView row : rows) {
        filler.visited(done++);
        filler.add(row);
    }
    filler.commit();
}

void prepareFace(Session& session, const TableDef& source, const QString& code) {
    // The face goes to the print table of the school register if the source has schools, else to
    // that of the county register.
    const TableDef& face =
        survey::registerOf(*source.kind, source.hasSchools() ? Family::School : Family::County);
    fill(session, printTableOf(face), face, registerEntry(session, source, code));
}

}  // namespace

void prepareUnit(Session& session, const TableDef& source, const QString& printTable, bool withFace) {
    const QString code = session.xxflag1().text(source.codeField());
    // Refuses both when no unit is picked and when the picked code has no register record. This
    // comes before any fill, so a refusal leaves the print table as it was.
    if (code.isEmpty() || registerEntry(session, source, code).empty()) {
        throw Refusal(QString("尚未选择要打印的%1，请先用“选择%1代码”选定！").arg(source.noun()));
    }
    fill(session, printTable, source, session.open(source).find(code));
    if (withFace) {
        prepareFace(session, source, code);
    }
}

void prepareWhole(Session& session, const TableDef& source, const QString& printTable, bool withFace) {
    const store::Table table = session.open(source);
    // A transcription table keeps its stored order; the others are put in order first.
    const store::RecordList rows = source.family == Family::Transcription ? table.stored() : table.ordered();
    fill(session, printTable, source, rows);
    if (withFace && !rows.empty()) {
        prepareFace(session, source, rows.front().text(source.codeField()));
    }
}

void prepareSuperposition(Session& session, const TableDef& source, const QString& printTable) {
    fill(session, printTable, source, session.open(source).stored(), Purpose::Superposition);
}

void prepareListing(Session& session, const TableDef& source, const QString& printTable) {
    const ListingChoice choice = ListingChoice::load(session, source);
    const store::Table table = session.open(source);
    // The fields are looked up once, before the loop, and not again for each row.
    const Field& rowCode = table.field("bh");
    const std::vector<Field> figures = source.columnFields(table.schema());
    Filler filler(session, printTable, source, table.schema(), Purpose::Figures, table.size());
    std::size_t done = 0;
    for (const RecordView row : table) {
        // Counts the rows gone through, not those kept, because the total given to the filler is
        // the size of the whole table.
        filler.visited(done++);
        const auto isZero = [&row](const Field& figure) { return row.number(figure) == 0; };
        // A row must pass both tests. Without zero rows, figures of 0, 0, 0 drop the row, while 0,
        // 3, 0 keep it. A table without figure columns would count as all zero.
        if ((choice.rowCode.isEmpty() || row.text(rowCode) == choice.rowCode) &&
            (choice.zeroRows || !std::ranges::all_of(figures, isZero))) {
            filler.add(row);
        }
    }
    filler.commit();
}

void prepareEmptyForm(Session& session, const TableDef& table, const QString& printTable) {
    store::Record row(table.schema());
    Filler filler(session, printTable, table, row.schema(), Purpose::EmptyForm);
    int number = 0;
    // One record serves all rows: only the code and the name are set, so the other fields stay as
    // the new record had them. The codes count from 1 in the order of the catalogue. No progress
    // is reported per row, so the filler needs no row count.
    for (const QString& name : session.catalogue().rowNames(table)) {
        row.setText("bh", survey::rowCode(++number));
        row.setText("bhname", name);
        filler.add(row);
    }
    filler.commit();
}

void prepareCodeList(Session& session, const TableDef& unitRegister) {
    fill(session, codeListPrintTable(), unitRegister, session.open(unitRegister).ordered());
}

void emptyPrintTable(Session& session, const QString& printTable) {
    // Only an existing table is rewritten; one that does not exist is not created. Committing the
    // rewrite without appending a row is what leaves it empty.
    if (session.store().exists(printTable)) {
        store::Transaction transaction(session.store());
        transaction.rewrite(printTable);
        transaction.commit();
    }
}

std::optional<Prepared> readPrepared(Session& session, const QString& printTable) {
    if (!session.store().exists(printTable)) {
        return std::nullopt;
    }
    const store::RecordList rows = session.store().open(printTable).stored();
    if (rows.empty()) {
        return std::nullopt;
    }
    // Filler gives all rows of a print table the same stamps, so the first row speaks for the
    // rest. The purpose is stored as the enumerator's own character, so 'S' turns back into
    // Superposition by a cast.
    const RecordView first = rows.front();
    return Prepared{&survey::table(first.text("tabcode")),
                    static_cast<Purpose>(first.bytes("purpose").front()), rows};
}

store::RecordList registerEntry(Session& session, const TableDef& table, const QString& code) {
    // The list is empty when the register has no such code, which prepareUnit takes as no unit
    // picked.
    return session.open(survey::registerOf(table)).find(code);
}

}  // namespace morvel::reports
