/*
 * Times single store operations on sample roots: a full scan, a lookup, a save, a reindexing and
 * the laying out of a new root. Scan and reindexing are set beside a plain read of the table, the
 * save beside one synced write. Only the save gets a scratch copy, as it changes records.
 */
#include "bench.h"
#include "store/transaction.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

// The largest school table.
constexpr char kTable[] = "data/pz/pzdata/pxj43";

// Needs a table with records: of 5 it takes the one at 5 / 2 = 2, the third.
QString middleSchool(store::Store& store) {
    const store::RecordList rows = store.open(kTable).ordered();
    return rows[rows.size() / 2].text("xxdm");
}

void scan(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    run.plainReadYardstick({root + '/' + kTable + ".dbf"});
    run.measure([&] {
        const store::Table table = store::Store(root).open(kTable);
        std::vector<store::Field> numbers;
        std::ranges::copy_if(table.schema().fields(), std::back_inserter(numbers), &store::Field::isNumber);
        Decimal total;
        for (const store::RecordView row : table) {
            for (const store::Field& field : numbers) {
                total += row.number(field);
            }
        }
        keep(total);
    });
}

void find(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    std::optional<store::Store> store(root);
    const QString code = middleSchool(*store);
    // The second action replaces the Store, so that a run opens the table through one that has not
    // opened it yet.
    run.measure([&] { keep(store->open(kTable).find(code).front().number("x1")); },
                [&] { store.emplace(root); });
}

void save(Run& run) {
    const ScratchRoot root("pz", run.schools());
    store::Store store(root.path());
    const QString code = middleSchool(store);
    run.yardstick("one synced write", [&] {
        store::FileSystem files;
        files.write(root.path() + "/yardstick", {{0, std::string(8000, ' ')}});
        files.sync({root.path() + "/yardstick"});
    });
    run.measure([&] {
        std::vector<store::Record> rows;
        for (const store::RecordView row : store.open(kTable).find(code)) {
            // x1 grows by one with each run, say 12, 13, 14, so that a commit has changed figures
            // to write.
            rows.emplace_back(row).setNumber("x1", row.number("x1") + 1);
        }
        store::Transaction transaction(store);
        transaction.edit(kTable).replace(code, rows);
        transaction.commit();
    });
}

void reindex(Run& run) {
    store::Store store(sampleRoot("pz", run.schools()));
    run.plainReadYardstick({store.filePath(kTable)});
    run.measure([&] { store.reindex(kTable); });
}

void layOut(Run& run) {
    std::optional<QTemporaryDir> folder;
    // The Session is a temporary, so the clock also covers its closing. The second action supplies
    // a new, empty folder.
    run.measure([&] { survey::Session(folder->path()); }, [&] { folder.emplace(); });
}

const Entry scanEntry("store: add up every figure of pxj43", scan);
const Entry findEntry("store: open pxj43 and find a school", find);
const Entry saveEntry("store: save a school in pxj43", save);
const Entry reindexEntry("store: reindex pxj43", reindex);
const Entry layOutEntry("store: lay out a new root", layOut, {0});

}  // namespace
}  // namespace morvel::bench
