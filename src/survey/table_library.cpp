/*
 * Builds the whole set of table definitions in one run of the constructor. For each kind it adds
 * the register tables, reads the school and county chains from the data files, and derives
 * comprehensive and transcription tables from definitions already stored. Each definition goes
 * through add(), which keeps it in a deque and indexes its address by code, so a source has to be
 * stored before anything derived from it is looked up.
 */
#include "survey/table_library.h"

#include <algorithm>

#include "survey/data_file.h"
#include "survey/table_reader.h"
#include "survey/text_fields.h"

namespace morvel::survey {
namespace {

TableDef named(const Kind& kind, Family family, const QString& number) {
    TableDef table{.code = kind.prefix(family) + number, .kind = &kind, .family = family};
    table.number = family == Family::Other ? QString() : number;
    table.path = kind.dataFolder() + "/" + table.code;
    table.registerCode =
        family == Family::School || family == Family::County ? kind.prefix(family) + "11" : "xxjdm";
    return table;
}

TableDef registerTable(const Kind& kind, Family family, const QString& caption) {
    TableDef table = named(kind, family, family == Family::Other ? "xxjdm" : "11");
    if (family == Family::Other) {
        table.path = kind.localFolder() + "/" + table.code;
    }
    table.caption = caption;
    table.textFields = family == Family::School ? schoolRegisterFields(kind) : unitRegisterFields();
    return table;
}

// A table without forms that has the rows and columns of another.
TableDef shapedLike(const TableDef& source, TableDef table) {
    // These are copies, so the source must have been read completely before a table is shaped like
    // it.
    table.sourceCode = source.code;
    table.catalogue = source.catalogue;
    table.columns = source.columns;
    table.rows = source.rows;
    table.locked = source.locked;
    table.groups = source.groups;
    table.continuesAt = source.continuesAt;
    table.unchecked = source.unchecked;
    return table;
}

TableDef comprehensiveOf(const TableDef& source) {
    TableDef table = shapedLike(source, named(*source.kind, Family::Comprehensive, source.number));
    table.caption = source.kind->sign + "综" + source.number + "表  " + source.title();
    table.textFields = unitRowFields(true);
    return table;
}

TableDef transcriptionOf(const TableDef& source) {
    // Built without named(), so path and registerCode have to be set here. The source's code stays
    // whole behind the gl: pxj31 becomes glpxj31.
    TableDef table =
        shapedLike(source, {"gl" + source.code, source.number, source.kind, Family::Transcription});
    table.path = source.kind->localFolder() + "/" + table.code;
    table.caption = source.label() + "过录表  " + source.title();
    table.registerCode = source.registerCode;
    table.textFields = source.textFields;
    return table;
}

}  // namespace

TableLibrary::TableLibrary() {
    TableReader reader;
    add(registerTable(kind("xx"), Family::Other, "主管代码库"));
    for (const Kind& kind : kinds()) {
        addKind(reader, kind);
    }
    // Must follow the loop that adds jyjf, because value() returns a null pointer for a code that
    // is not indexed yet.
    add(transcriptionOf(*byCode.value("jyjf")));
}

const TableDef& TableLibrary::add(TableDef table) {
    // A deque never moves its elements when it grows at the end, so the pointers in byCode and in
    // the chains stay valid. A vector would break them.
    const TableDef& added = tables.emplace_back(std::move(table));
    byCode.insert(added.code, &added);
    return added;
}

// The tables of a family form a ring, whose ends lead to each other's chooser.
TableList TableLibrary::addChain(TableReader& reader, const Kind& kind, Family family,
                                 const QStringList& numbers) {
    TableList chain;
    for (int i = 0; i < numbers.size(); ++i) {
        TableDef table = named(kind, family, numbers[i]);
        const QString prefix = kind.prefix(family);
        // With the numbers 21, 31 and 41, table 31 leads to 21b and 41b, while 21 leads back to
        // 41a and 41 leads on to 21a.
        table.form.previous = prefix + (i > 0 ? numbers[i - 1] + "b" : numbers.last() + "a");
        table.form.next = prefix + (i + 1 < numbers.size() ? numbers[i + 1] + "b" : numbers.first() + "a");
        // The neighbours are set before reading, since the table's own file may replace them.
        reader.read(table);
        table.textFields = family == Family::School ? schoolRowFields(kind, reader.storedFields(table.code))
                                                    : unitRowFields(true);
        chain.push_back(&add(std::move(table)));
    }
    return chain;
}

void TableLibrary::addKind(TableReader& reader, const Kind& kind) {
    add(registerTable(kind, Family::School, kind.sign + "基11  学校代码表"));
    add(registerTable(kind, Family::County, kind.sign + "综11基表  单位代码表"));
    add(registerTable(kind, Family::Comprehensive, kind.sign + "综11表  单位基本情况"));

    const toml::table lists = readToml("data/" + kind.folder + "/kind.toml");
    allowKeys(lists, {"schoolTables", "countyTables", "otherTables"});
    const TableList school = addChain(reader, kind, Family::School, textsOf(required(lists, "schoolTables")));
    const TableList county = addChain(reader, kind, Family::County, textsOf(required(lists, "countyTables")));
    for (const TableDef* table : county) {
        // The transcription is made from the stored comprehensive table, not from the county
        // table, so its sourceCode names the former.
        add(transcriptionOf(add(comprehensiveOf(*table))));
    }
    for (const TableDef* table : school) {
        // Answers do not add up.
        if (std::ranges::none_of(table->columns, &Column::answer)) {
            add(transcriptionOf(*table));
        }
        if (table->number == "99") {
            add(comprehensiveOf(*table));
        }
    }
    if (const toml::node* others = lists.get("otherTables")) {
        for (const QString& code : textsOf(*others)) {
            TableDef table = named(kind, Family::Other, code);
            reader.read(table);
            // The population flag is known only after read(), and such tables go without the
            // sxcode field.
            table.textFields = unitRowFields(!table.population);
            add(std::move(table));
        }
    }
}

}  // namespace morvel::survey
