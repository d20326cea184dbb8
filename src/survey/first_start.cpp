/*
 * Creates the tables of a root and brings its catalogue and layout mark up to date. Each function
 * that writes stages its work in a transaction of its own and commits at the end. layOutTables
 * fills the catalogue while it makes the shared tables, and completeCatalogue later renames and
 * adds rows through the same addCatalogue. keepLayout compares the number recorded in the settings
 * with kLayout before it writes anything.
 */
#include "survey/first_start.h"

#include <QDate>
#include <algorithm>

#include "store/transaction.h"
#include "survey/area_code.h"
#include "survey/data_file.h"
#include "survey/definitions.h"
#include "survey/shared_tables.h"

namespace morvel::survey {
namespace {

// Appends the rows of the tables that `wanted` picks. A table whose catalogue is another code than
// its own is passed over, whatever `wanted` says. One record serves for all rows: tabcode stays in
// it while bh and bhname change.
void addCatalogue(store::TableEdit& catalogue, const std::function<bool(const TableDef&)>& wanted) {
    store::Record record(catalogue.schema());
    for (const TableDef& table : allTables()) {
        if (table.catalogue != table.code || !wanted(table)) {
            continue;
        }
        record.setText("tabcode", table.code);
        for (int row = 1; row <= table.rowCount(); ++row) {
            record.setText("bh", rowCode(row));
            record.setText("bhname", table.rows[row - 1]);
            catalogue.append(record);
        }
    }
}

void addProvinces(store::TableEdit& supervisors) {
    store::Record record(supervisors.schema());
    // The keys are the digits of the areas and the values their names. toml++ keeps keys sorted,
    // so the provinces are appended by key and not in the order of the file.
    for (const auto& [digits, name] : readToml("data/common/provinces.toml")) {
        record.setText("distcode", codeOfArea(QString::fromUtf8(digits.str())));
        record.setText("distname", textOf(name));
        record.setText("sxcode", "0000000000");
        supervisors.append(record);
    }
}

// Brings the names of the rows that the catalogue already has up to the definitions'.
void renameRows(store::TableEdit& catalogue, const store::Table& rows) {
    for (const store::RecordView row : rows) {
        const TableDef* table = findTable(row.text("tabcode"));
        const int number = row.text("bh").toInt();
        // The number is checked before it is used as an index, since row 1 is rows[0]. A bh that
        // is no number reads as 0, and such a row stays as it is, like one of an unknown table or
        // one whose name is already right.
        if (!table || table->catalogue != table->code || number < 1 || number > table->rowCount() ||
            row.text("bhname") == table->rows[number - 1]) {
            continue;
        }
        // Starts from a copy of the row, so that every field but the name keeps its content.
        store::Record renamed(row);
        renamed.setText(renamed.schema().field("bhname"), table->rows[number - 1]);
        catalogue.update(row, renamed);
    }
}

void addSharedTable(store::Transaction& transaction, const SharedTable& shared) {
    store::TableEdit& table = transaction.create(sharedPath(shared.name), shared.schema);
    store::Record record(shared.schema);
    if (shared.name == "year1") {
        // The years come from this PC's clock. They reach the table only through the oneRecord
        // branch below.
        record.setNumber("year1", QDate::currentDate().year());
        record.setNumber("year2", QDate::currentDate().year() + 1);
    }
    // A shared table that is neither marked oneRecord nor named bhxxj is created empty.
    if (shared.oneRecord) {
        table.append(record);
    } else if (shared.name == "bhxxj") {
        addCatalogue(table, [](const TableDef&) { return true; });
    }
}

}  // namespace

bool isFirstStart(store::Store& store) {
    // Only the shared tables are asked about, and a single one that exists makes this false.
    // Survey tables do not count.
    return std::ranges::none_of(
        sharedTables(), [&](const SharedTable& shared) { return store.exists(sharedPath(shared.name)); });
}

void layOutTables(store::Store& store) {
    store::Transaction transaction(store);
    for (const SharedTable& shared : sharedTables()) {
        addSharedTable(transaction, shared);
    }
    for (const TableDef& table : allTables()) {
        if (store.exists(table.path)) {
            continue;
        }
        store::TableEdit& created = transaction.create(table.path, table.schema());
        // Comparing addresses works because both references lead into the one loaded library.
        if (&table == &supervisorRegister()) {
            addProvinces(created);
        }
    }
    transaction.commit();
}

void completeCatalogue(store::Store& store) {
    const QString path = sharedPath("bhxxj");
    store::Transaction transaction(store);
    // Opened before the edit begins. Without a value there is no catalogue yet, and the steps
    // below take that as the sign to make one.
    const std::optional<store::Table> rows =
        store.exists(path) ? std::optional(store.open(path)) : std::nullopt;
    store::TableEdit& catalogue =
        rows ? transaction.edit(path) : transaction.create(path, sharedSchema("bhxxj"));
    if (rows) {
        renameRows(catalogue, *rows);
    }
    addCatalogue(catalogue, [&](const TableDef& table) {
        // In a catalogue made anew, every table gets its rows, stored or not. In an existing one,
        // only a stored table without a single row does, so a table with some of its rows missing
        // is not filled up.
        return !rows || (store.exists(table.path) && rows->find(table.code).empty());
    });
    transaction.commit();
}

void keepLayout(store::Store& store) {
    const QString path = sharedPath("settings");
    const store::RecordList recorded =
        store.exists(path) ? store.open(path).find("layout") : store::RecordList();
    // A missing table, a missing record and a value that is no number all count as 0, older than
    // any layout. With kLayout at 2, a recorded 3 is refused, 2 returns at once, and 0 or 1 is
    // replaced by 2.
    const int layout = recorded.empty() ? 0 : recorded.front().text("value").trimmed().toInt();
    if (layout > kLayout) {
        // Thrown outside the try below, whose handler would otherwise swallow it and let the root
        // be opened.
        throw Error(
            "数据目录 \\Morvel\\ "
            "已经由本系统较新的版本使用过，这台电脑上的版本无法正确读取其中的数据，没有打开。"
            "请先把这台电脑上的本系统更新到与其他电脑相同的版本，再使用这个数据目录。");
    }
    if (layout >= kLayout) {
        return;
    }
    try {
        store::Transaction transaction(store);
        store::TableEdit& settings =
            store.exists(path) ? transaction.edit(path) : transaction.create(path, sharedSchema("settings"));
        store::Record record(settings.schema());
        record.setText("name", "layout");
        record.setText("value", QString::number(kLayout));
        settings.replace("layout", {record});
        transaction.commit();
    } catch (const store::DeferredCommit&) {
        // Caught ahead of Error, so that a deferred commit reaches the caller and is not taken for
        // a root that cannot be written.
        throw;
    } catch (const Error&) {
        // A root whose shared folder takes nothing, as one on a read-only disk, is only read: this release
        // writes none of its tables there, the receipts' among them, so that an earlier release misreads
        // nothing of it.
    }
}

}  // namespace morvel::survey
