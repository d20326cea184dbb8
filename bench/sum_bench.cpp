/*
 * Times the program's aggregations: one generated table, the full set, and the graded one by
 * county. Each goes through measureClean(), which runs the work in a session and fails if it left
 * messages. Plain reads of the source files stand beside all three, and the single table is also
 * set against SQLite summing the same rows in memory.
 */
#include <sqlite3.h>

#include "bench.h"
#include "progs/sum/generators.h"
#include "progs/sum/grid.h"
#include "store/error.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

using survey::Family;

// The rows of a school table in a database in memory.
class Database {
public:
    explicit Database(const store::Table& table) {
        sqlite3_open(":memory:", &database_);
        const std::vector<store::Field> columns = sum::dataColumns(table.schema());
        for (const store::Field& column : columns) {
            names_ << column.name;
        }
        // The columns have no type, so SQLite keeps values as they are bound. One transaction
        // spans all the inserts.
        execute("CREATE TABLE rows (xxdm, xz, bh, " + names_.join(", ") + "); BEGIN");
        sqlite3_stmt* insert = nullptr;
        const QString sql = "INSERT INTO rows VALUES (?, ?, ?" + QString(", ?").repeated(names_.size()) + ")";
        sqlite3_prepare_v2(database_, qPrintable(sql), -1, &insert, nullptr);
        const store::Field codes[] = {table.field("xxdm"), table.field("xz"), table.field("bh")};
        for (const store::RecordView row : table) {
            // SQLite counts parameters from 1: the codes take 1 to 3, the figures 4 onwards.
            int place = 0;
            for (const store::Field& code : codes) {
                // SQLITE_STATIC makes no copy: the bytes must stay in place until the row is
                // stepped.
                sqlite3_bind_text(insert, ++place, row.bytes(code).data(), code.width, SQLITE_STATIC);
            }
            for (const store::Field& column : columns) {
                sqlite3_bind_int64(insert, ++place, row.number(column).whole());
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // sqlite3_close() refuses to close a connection that still has a statement.
        sqlite3_finalize(insert);
        execute("COMMIT");
    }
    // A copy would close the same connection a second time.
    Database(const Database&) = delete;
    ~Database() { sqlite3_close(database_); }

    // With columns x1 and x2 this selects bh, SUM(x1), SUM(x2). No callback is given, so the sums
    // are worked out and dropped.
    void sumByRowCode() { execute("SELECT bh, SUM(" + names_.join("), SUM(") + ") FROM rows GROUP BY bh"); }

private:
    void execute(const QString& sql) {
        if (sqlite3_exec(database_, qPrintable(sql), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw Error(sqlite3_errmsg(database_));
        }
    }

    sqlite3* database_ = nullptr;
    QStringList names_;
};

QStringList schoolTableFiles(const QString& root) {
    survey::Session session(root);
    QStringList files;
    for (const survey::TableDef* table : survey::tablesOf(survey::kind("pz"), Family::School)) {
        files << session.store().filePath(table->path);
    }
    return files;
}

// A run that has something to say has not done the work that is being measured.
void measureClean(Run& run, const QString& root, const std::function<void(survey::Session&)>& action) {
    // Outlives the session, and holds the lines of the last run only.
    QStringList lines;
    measureInSession(
        run, root,
        [&](survey::Session& session) {
            action(session);
            lines = session.messages().lines();
        },
        [](survey::Session& session) { session.messages().start("title"); });
    // The first line is the title given to start(); a second is the first real message, and
    // becomes the error.
    if (lines.size() > 1) {
        throw Error(lines[1]);
    }
}

void oneTable(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    const survey::TableDef& source = survey::table("pxj43");
    {
        // This block ends the session and the database before the aggregation is measured.
        survey::Session session(root);
        run.plainReadYardstick({session.store().filePath(source.path)});
        Database database(session.open(source));
        run.yardstick("SQLite's GROUP BY", [&] { database.sumByRowCode(); });
    }
    measureClean(run, root, [](survey::Session& fresh) { sum::generate(fresh, {&survey::table("pfz431")}); });
}

void allTables(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    run.plainReadYardstick(schoolTableFiles(root));
    const survey::TableList tables = survey::tablesWithRegister(survey::kind("pz"), Family::Comprehensive);
    measureClean(run, root, [&](survey::Session& fresh) { sum::generate(fresh, tables); });
}

void graded(Run& run) {
    // Grading works on a copy, unlike the other two, which are given the shared root.
    const ScratchRoot root("pz", run.schools());
    run.plainReadYardstick(schoolTableFiles(root.path()));
    const survey::TableList tables = sum::transcribedTables(survey::kind("pz"));
    measureClean(run, root.path(),
                 [&](survey::Session& fresh) { sum::grade(fresh, tables, survey::Level::County); });
}

const Entry oneTableEntry("sum: genpfz431", oneTable);
const Entry allTablesEntry("sum: full aggregation", allTables);
const Entry gradedEntry("sum: graded aggregation by county", graded);

}  // namespace
}  // namespace morvel::bench
