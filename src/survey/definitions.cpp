#include "survey/definitions.h"

#include <QHash>
#include <algorithm>

#include "store/error.h"
#include "survey/table_reader.h"
#include "survey/text_fields.h"

namespace morvel::survey {
namespace {

// Every table definition of every kind, loaded once, and found by code.
class Definitions {
public:
    Definitions() {
        TableReader reader;
        add(registerTable(kind("xx"), Family::Other, "主管代码库"));
        for (const Kind& kind : kinds()) {
            addKind(reader, kind);
        }
        add(transcriptionOf(*byCode.value("jyjf")));
    }

    std::deque<TableDef> tables;
    QHash<QString, const TableDef*> byCode;

private:
    static TableDef named(const Kind& kind, Family family, const QString& number) {
        TableDef table{.code = kind.prefix(family) + number, .kind = &kind, .family = family};
        table.number = family == Family::Other ? QString() : number;
        table.path = kind.dataFolder() + "/" + table.code;
        table.registerCode =
            family == Family::School || family == Family::County ? kind.prefix(family) + "11" : "xxjdm";
        return table;
    }

    static TableDef registerTable(const Kind& kind, Family family, const QString& caption) {
        TableDef table = named(kind, family, family == Family::Other ? "xxjdm" : "11");
        if (family == Family::Other) {
            table.path = kind.localFolder() + "/" + table.code;
        }
        table.caption = caption;
        table.textFields = family == Family::School ? schoolRegisterFields(kind) : unitRegisterFields();
        return table;
    }

    // A table without forms that has the rows and columns of another.
    static TableDef shapedLike(const TableDef& source, TableDef table) {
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

    static TableDef comprehensiveOf(const TableDef& source) {
        TableDef table = shapedLike(source, named(*source.kind, Family::Comprehensive, source.number));
        table.caption = source.kind->sign + "综" + source.number + "表  " + source.title();
        table.textFields = unitRowFields(true);
        return table;
    }

    static TableDef transcriptionOf(const TableDef& source) {
        TableDef table =
            shapedLike(source, {"gl" + source.code, source.number, source.kind, Family::Transcription});
        table.path = source.kind->localFolder() + "/" + table.code;
        table.caption = source.label() + "过录表  " + source.title();
        table.registerCode = source.registerCode;
        table.textFields = source.textFields;
        return table;
    }

    const TableDef& add(TableDef table) {
        const TableDef& added = tables.emplace_back(std::move(table));
        byCode.insert(added.code, &added);
        return added;
    }

    // The tables of a family form a ring, whose ends lead to each other's chooser.
    TableList addChain(TableReader& reader, const Kind& kind, Family family, const QStringList& numbers) {
        TableList chain;
        for (int i = 0; i < numbers.size(); ++i) {
            TableDef table = named(kind, family, numbers[i]);
            const QString prefix = kind.prefix(family);
            table.form.previous = prefix + (i > 0 ? numbers[i - 1] + "b" : numbers.last() + "a");
            table.form.next =
                prefix + (i + 1 < numbers.size() ? numbers[i + 1] + "b" : numbers.first() + "a");
            reader.read(table);
            table.textFields = family == Family::School
                                   ? schoolRowFields(kind, reader.storedFields(table.code))
                                   : unitRowFields(true);
            chain.push_back(&add(std::move(table)));
        }
        return chain;
    }

    void addKind(TableReader& reader, const Kind& kind) {
        add(registerTable(kind, Family::School, kind.sign + "基11  学校代码表"));
        add(registerTable(kind, Family::County, kind.sign + "综11基表  单位代码表"));
        add(registerTable(kind, Family::Comprehensive, kind.sign + "综11表  单位基本情况"));

        const toml::table lists = readToml("data/" + kind.folder + "/kind.toml");
        allowKeys(lists, {"schoolTables", "countyTables", "otherTables"});
        const TableList school =
            addChain(reader, kind, Family::School, textsOf(required(lists, "schoolTables")));
        const TableList county =
            addChain(reader, kind, Family::County, textsOf(required(lists, "countyTables")));
        for (const TableDef* table : county) {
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
                table.textFields = unitRowFields(!table.population);
                add(std::move(table));
            }
        }
    }
};

const Definitions& definitions() {
    static const Definitions loaded;
    return loaded;
}

}  // namespace

const std::deque<TableDef>& allTables() {
    return definitions().tables;
}

const TableDef* findTable(const QString& name) {
    QString code = name.mid(std::max(name.lastIndexOf('\\'), name.lastIndexOf('/')) + 1).trimmed().toLower();
    if (code.endsWith(".dbf")) {
        code.chop(4);
    }
    return definitions().byCode.value(code);
}

const TableDef& table(const QString& name) {
    const TableDef* found = findTable(name);
    if (!found) {
        throw Error("没有这张表：" + name);
    }
    return *found;
}

TableList tablesOf(const Kind& kind, Family family) {
    TableList list;
    for (const TableDef& table : allTables()) {
        if (table.kind == &kind && table.family == family && !table.isRegister()) {
            list.push_back(&table);
        }
    }
    return list;
}

const TableDef& registerOf(const Kind& kind, Family family) {
    return registerOfPrefix(kind.prefix(family));
}

const TableDef& registerOfPrefix(const QString& prefix) {
    return table(prefix + "11");
}

const TableDef& registerOf(const TableDef& table) {
    return survey::table(table.registerCode);
}

const TableDef& twinOf(const TableDef& table, Family family) {
    return survey::table(table.kind->prefix(family) + table.number);
}

TableList tablesWithRegister(const Kind& kind, Family family) {
    TableList list = tablesOf(kind, family);
    list.insert(list.begin(), &registerOf(kind, family));
    return list;
}

TableList transcriptionsOf(const Kind& kind, Family family) {
    TableList list;
    for (const TableDef* source : tablesOf(kind, family)) {
        if (const TableDef* transcription = findTable("gl" + source->code)) {
            list.push_back(transcription);
        }
    }
    return list;
}

const TableDef& supervisorRegister() {
    return table("xxjdm");
}

TableList otherPersonnelTables() {
    return {&table("jyjf"), &table("jyjf_省"), &table("jyjf_地"), &table("jyjf_县"), &table("jyjf_乡")};
}

}  // namespace morvel::survey
