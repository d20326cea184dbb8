/*
 * Indexes the built-in data files by name, then completes one TableDef at a time from them. A key
 * missing from a table's file is looked for along its chain of `like` files, and header and row
 * names may be spliced from shared lists. Files are parsed on first use and kept in files_, into
 * which the list pointers and returned nodes point. Columns are read before rows and form, whose
 * cell ranges are checked against the column count. Faulty data ends in an error that names the
 * place.
 */
#include "survey/table_reader.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "store/error.h"
#include "survey/built_in.h"

namespace morvel::survey {
namespace {

// Bounds both the steps along `like` and the nesting of lists, so that a loop in the data ends in
// an error instead of running on.
constexpr int kDeepestNesting = 8;

// Numbers count from 1 up to largest, as in "2,5-8". The last line relies on failAt not returning,
// since the set would be empty there.
NumberSet setOf(const toml::node& node, int largest) {
    const auto set = NumberSet::parse(textOf(node), largest);
    if (!set) {
        failAt(node, QString("应为 1 至 %1 之间的编号，如 \"2,5-8\"").arg(largest));
    }
    return *set;
}

// A missing key stands for everything: a locked entry with only columns = "3" covers column 3 in
// all rows. Compare columnsOf in readColumns, where a missing key stands for nothing.
NumberSet setOrAll(const toml::table& table, std::string_view key, int largest) {
    const toml::node* node = table.get(key);
    return node ? setOf(*node, largest) : NumberSet::all();
}

// The position of the word becomes the enum value, so the words must be listed in the order of the
// enumerators, counted from 0. Of never, enabled and always, "enabled" gives 1.
template <typename Choice>
Choice choiceOf(const toml::node& node, const QStringList& words) {
    const auto index = words.indexOf(textOf(node));
    if (index < 0) {
        failAt(node, "应为 " + words.join("、") + " 之一");
    }
    return static_cast<Choice>(index);
}

ChooserOptions chooserOf(const toml::node& node) {
    const toml::table& keys = tableOf(node);
    allowKeys(keys, {"exitCaption", "exitTip", "nextCaption", "f9", "headers", "frozenWidth", "codeWidth",
                     "nameWidth"});
    ChooserOptions chooser;
    take(chooser.exitCaption, keys.get("exitCaption"), textOf);
    take(chooser.exitTip, keys.get("exitTip"), textOf);
    take(chooser.nextCaption, keys.get("nextCaption"), textOf);
    take(chooser.frozenWidth, keys.get("frozenWidth"), integerOf);
    take(chooser.codeWidth, keys.get("codeWidth"), integerOf);
    take(chooser.nameWidth, keys.get("nameWidth"), integerOf);
    if (const toml::node* f9 = keys.get("f9")) {
        chooser.f9 = choiceOf<ChooserOptions::F9>(*f9, {"never", "enabled", "always"});
    }
    if (const toml::node* headers = keys.get("headers")) {
        // TOML keys are text, so the column number is converted: the key "3" sets the header of
        // column 3.
        for (const auto& [column, header] : tableOf(*headers)) {
            chooser.headers[QString::fromUtf8(column.str()).toInt()] =
                textOf(header).replace('|', kSoftBreak);
        }
    }
    return chooser;
}

// The family of a school or county table of any kind; Family::Other for a layout or any other table.
Family familyNamed(const QString& name) {
    for (const Kind& kind : kinds()) {
        for (const Family family : {Family::School, Family::County}) {
            const QString prefix = kind.prefix(family);
            // The digit after the prefix tells a table from a layout that merely starts with the
            // same letters. With the prefix pxj, pxj31 counts as a table but pxjhead does not.
            if (name.startsWith(prefix) && name.size() > prefix.size() && name[prefix.size()].isDigit()) {
                return family;
            }
        }
    }
    return Family::Other;
}

// For number 21 this gives the kind's sign followed by 基21 for a school table, or by 综21基表
// otherwise.
QString usualLabel(const TableDef& table) {
    return table.kind->sign +
           (table.family == Family::School ? "基" + table.number : "综" + table.number + "基表");
}

}  // namespace

TableReader::TableReader() {
    for (const QString& path : builtInFiles("data")) {
        if (path.contains("/tables/") || path.startsWith("data/common/layouts/")) {
            // Tables of all kinds and the common layouts share one set of names, the file name
            // without its last suffix, so the same name in two folders is an error.
            if (!paths_.emplace(QFileInfo(path).completeBaseName(), path).second) {
                throw Error(path + ": 已有同名的表或表式");
            }
        } else if (path.startsWith("data/common/lists/")) {
            // The assignment yields the table stored in files_, not a temporary, so the list
            // pointers taken in the loop stay valid. The key is the full path, which keeps list
            // files apart from tables stored by name.
            for (const auto& [name, list] : files_[path] = readToml(path)) {
                if (!lists_.emplace(QString::fromUtf8(name.str()), &list).second) {
                    failAt(list, "已有同名的列表");
                }
            }
        }
    }
}

void TableReader::read(TableDef& table) {
    const toml::table& own = file(table.code);
    // The table's own title beats any caption. Without one, a caption found along `like` beats an
    // inherited title, and if neither exists, need() reports the missing title.
    const bool titled = own.contains("title") || !find(table.code, "caption");
    table.caption = titled ? usualLabel(table) + "  " + textOf(need(table.code, "title"))
                           : textOf(need(table.code, "caption"));
    take(table.unchecked, find(table.code, "unchecked"), flagOf);
    take(table.population, find(table.code, "population"), flagOf);
    take(table.continuesAt, find(table.code, "continuesAt"), integerOf);
    // This order matters: locked cells and computed sums are checked against the number of
    // columns, and locked and zero rows against the number of rows.
    readColumns(table);
    readRows(table);
    readForm(table);
}

// Follows `like` too. Without the key the list is empty, and schoolRowFields() then adds neither
// gdnz nor rxnl.
QStringList TableReader::storedFields(const QString& code) {
    const toml::node* stores = find(code, "stores");
    return stores ? textsOf(*stores) : QStringList();
}

// namedAt is the `like` entry that asked for the file, so that the error can point to it. It is
// null when the name comes from a table code.
const toml::table& TableReader::file(const QString& name, const toml::node* namedAt) {
    if (const auto loaded = files_.find(name); loaded != files_.end()) {
        return loaded->second;
    }
    const auto path = paths_.find(name);
    if (path == paths_.end()) {
        const QString what = "没有表或表式 " + name + " 的定义";
        namedAt ? failAt(*namedAt, what) : throw Error(what);
    }
    // A std::map keeps its elements in place, so references returned earlier survive the loading
    // of further files.
    const toml::table& keys = files_[name] = readToml(path->second);
    // A key that the reader learns to use has to be listed here as well.
    allowKeys(keys, {"like",        "caption",   "title",          "columns",     "rows",
                     "locked",      "decimals",  "answers",        "ownDesign",   "unchecked",
                     "stores",      "shows",     "editsAttribute", "currentRow",  "frozenWidth",
                     "browseTitle", "previous",  "next",           "nextCaption", "firstTableButton",
                     "population",  "catalogue", "computed",       "chooser",     "continuesAt",
                     "zero",        "groups",    "groupsOnGrid",   "rowAdvance",  "notFound"});
    return keys;
}

// The nearest file that has the key supplies its whole value; nothing is merged along the way.
// Null means that no file in the chain has it. Eight steps are followed, and a ninth is reported
// as a loop.
const toml::node* TableReader::find(const QString& name, std::string_view key) {
    const toml::table* keys = &file(name);
    for (int depth = 0; !keys->contains(key) && keys->contains("like"); ++depth) {
        const toml::node& like = *keys->get("like");
        if (depth == kDeepestNesting) {
            failAt(like, "like 构成了循环");
        }
        keys = &file(textOf(like), &like);
    }
    return keys->get(key);
}

const toml::node* TableReader::findInFamily(const TableDef& table, std::string_view key) {
    QString name = table.code;
    for (int depth = 0; depth <= kDeepestNesting; ++depth) {
        const Family family = familyNamed(name);
        // Layouts count as Family::Other and are passed through, but a table of a different family
        // ends the search. A county table can thus take its columns from a school table without
        // taking its chooser.
        if (family != Family::Other && family != table.family) {
            return nullptr;
        }
        const toml::table& keys = file(name);
        if (keys.contains(key) || !keys.contains("like")) {
            return keys.get(key);
        }
        name = textOf(*keys.get("like"));
    }
    return find(table.code, key);  // which says where the loop is
}

const toml::node& TableReader::need(const QString& name, std::string_view key) {
    const toml::node* node = find(name, key);
    // The key is known to be missing here, so required() is called for its error, which is then
    // reported against the table's own file and not the last one in the chain.
    return node ? *node : required(file(name), key);
}

// An array gives the names themselves, while a lone string names a list, with or without the @.
// Text before an @ is put in front of each name of the list: if ages holds 5岁 and 6岁, "女@ages"
// becomes 女5岁 and 女6岁. Lists may contain further lists, hence the recursion.
QStringList TableReader::names(const toml::node& node, int depth) const {
    QStringList entries = node.is_string() ? QStringList{textOf(node)} : textsOf(node);
    if (node.is_string() && !entries[0].contains('@')) {
        entries[0].prepend('@');
    }
    QStringList spliced;
    for (const QString& entry : entries) {
        const auto at = entry.indexOf('@');
        if (at < 0) {
            spliced << entry;
            continue;
        }
        const auto list = lists_.find(entry.mid(at + 1));
        if (list == lists_.end() || depth == kDeepestNesting) {
            failAt(node, "没有列表 " + entry.mid(at + 1) + "，或它包含自身");
        }
        for (const QString& name : names(*list->second, depth + 1)) {
            spliced << entry.left(at) + name;
        }
    }
    return spliced;
}

void TableReader::readColumns(TableDef& table) {
    const QStringList headers = names(need(table.code, "columns"));
    const auto columnsOf = [&](std::string_view key) {
        const toml::node* node = find(table.code, key);
        // An empty text gives the empty set, so a table can cancel decimals or answers that it
        // would otherwise inherit through `like`.
        return node && !textOf(*node).isEmpty() ? setOf(*node, headers.size()) : NumberSet();
    };
    const NumberSet decimals = columnsOf("decimals");
    const NumberSet answers = columnsOf("answers");
    for (int column = 1; column <= headers.size(); ++column) {
        const QString& header = headers[column - 1];
        // A header 学校|名称 is stored twice, as 学校名称 and with a soft break at the mark. The second
        // text stays empty when there is no mark. Columns count from 1 in the data but from 0 in
        // the list.
        table.columns.push_back(
            {QString(header).remove('|'), decimals.contains(column) ? 2 : 0, answers.contains(column),
             header.contains('|') ? QString(header).replace('|', kSoftBreak) : QString()});
    }
    readGroups(table);
}

void TableReader::readGroups(TableDef& table) {
    take(table.groupsOnGrid, find(table.code, "groupsOnGrid"), flagOf);
    const toml::node* groups = find(table.code, "groups");
    if (!groups) {
        return;
    }
    static const QRegularExpression run(R"(^(\d+)(?:-(\d+))?$)");
    int after = 0;
    for (const toml::node& entry : arrayOf(*groups)) {
        const toml::table& group = tableOf(entry);
        allowKeys(group, {"name", "columns"});
        const toml::node& columns = required(group, "columns");
        const auto match = run.match(textOf(columns));
        const int first = match.captured(1).toInt();
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        // Groups must run from left to right without overlap, though gaps are allowed. After
        // "2-4", after is 4, so "4-6" fails and "6" is accepted, leaving column 5 without a group.
        // A number too large for int converts to 0 and fails as well.
        if (!match.hasMatch() || first <= after || last < first || last > table.columnCount()) {
            failAt(columns, QString("应为第 %1 至 %2 栏中的一段，在前一组之后，如 \"2-4\"")
                                .arg(after + 1)
                                .arg(table.columnCount()));
        }
        const QString name = textOf(required(group, "name"));
        table.groups.push_back({QString(name).remove('|'), first, last,
                                name.contains('|') ? QString(name).replace('|', kSoftBreak) : QString()});
        after = last;
    }
}

void TableReader::readRows(TableDef& table) {
    // The rows belong to the catalogue, which is the table itself unless a key names another.
    // need() follows `like` from there, so the catalogue may inherit them in turn.
    table.catalogue = table.code;
    take(table.catalogue, find(table.code, "catalogue"), textOf);
    const toml::node& rows = need(table.catalogue, "rows");
    table.rows = names(rows);
    if (table.rows.isEmpty() || table.rowCount() > NumberSet::kLargest) {
        failAt(rows, "一张表应有 1 至 99 行");
    }
    if (std::ranges::any_of(table.rows, [](const QString& row) { return row.contains('|'); })) {
        failAt(rows, "行名中不能有折行记号 |，它只用于栏目");
    }
    if (const toml::node* locked = find(table.code, "locked")) {
        for (const toml::node& entry : arrayOf(*locked)) {
            const toml::table& cells = tableOf(entry);
            allowKeys(cells, {"rows", "columns"});
            // Each entry is a block of cells, its rows crossed with its columns: rows "1-3" with
            // columns "4" makes three cells.
            table.locked.push_back(
                {setOrAll(cells, "rows", table.rowCount()), setOrAll(cells, "columns", table.columnCount())});
        }
    }
    if (const toml::node* zero = find(table.code, "zero")) {
        for (const toml::node& entry : arrayOf(*zero)) {
            const toml::table& rows = tableOf(entry);
            allowKeys(rows, {"rows", "why"});
            // The reason is demanded but not stored; it serves whoever reads the data file.
            if (textOf(required(rows, "why")).trimmed().isEmpty()) {
                failAt(entry, "why 应说明这些行为什么总是零");
            }
            table.zeroRows |= setOf(required(rows, "rows"), table.rowCount());
        }
    }
}

void TableReader::readForm(TableDef& table) {
    const auto key = [&](std::string_view name) { return find(table.code, name); };
    FormOptions& form = table.form;
    form.browseTitle = "浏览" + table.label();
    // These three and notFound come from the table's own file only, because through `like` they
    // would speak of another table. previous and next replace the ring neighbours set by
    // addChain().
    take(form.browseTitle, file(table.code).get("browseTitle"), textOf);
    take(form.previous, file(table.code).get("previous"), textOf);
    take(form.next, file(table.code).get("next"), textOf);
    take(form.shows, key("shows"), textsOf);
    take(form.editsAttribute, key("editsAttribute"), flagOf);
    take(form.frozenWidth, key("frozenWidth"), integerOf);
    take(form.nextCaption, key("nextCaption"), textOf);
    take(form.firstTableButton, key("firstTableButton"), flagOf);
    // The chooser is taken as a whole, so notFound has to be set after it or it would be
    // overwritten.
    take(form.chooser, findInFamily(table, "chooser"), chooserOf);
    take(form.chooser.notFound, file(table.code).get("notFound"), textOf);
    if (const toml::node* currentRow = key("currentRow")) {
        form.currentRow = choiceOf<FormOptions::CurrentRow>(*currentRow, {"all", "last", "none"});
    }
    if (const toml::node* rowAdvance = key("rowAdvance")) {
        form.rowAdvance = choiceOf<FormOptions::RowAdvance>(*rowAdvance, {"firstColumn", "sameColumn"});
    }
    if (const toml::node* computed = key("computed")) {
        for (const toml::node& entry : arrayOf(*computed)) {
            const toml::table& total = tableOf(entry);
            allowKeys(total, {"column", "sum"});
            // An entry with column 3 and sum "4-6" pairs column 3 with the set of columns 4, 5 and
            // 6.
            form.computed.push_back(
                {integerOf(required(total, "column")), setOf(required(total, "sum"), table.columnCount())});
        }
    }
}

}  // namespace morvel::survey
