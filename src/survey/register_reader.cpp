/*
 * Builds a RegisterDef in two stages from a register's TOML file and the shared files it names.
 * overlay() first gathers the settings in def_, the column order in order_ and the columns' keys
 * in columns_, going from the most general file to the register's own. Then completed() turns each
 * field of order_ into a finished column, with its defaults filled in.
 */
#include "survey/register_reader.h"

#include "survey/built_in.h"

namespace morvel::survey {
namespace {

void overlayColumn(RegisterColumn& column, const toml::table& keys) {
    allowKeys(keys, {"header", "chooserHeader", "items", "codeLength", "accepted", "fixed", "default",
                     "unless", "least", "phone", "digits", "trimmed", "empty", "invalid", "emptyOnPrint"});
    take(column.header, keys.get("header"), textOf);
    take(column.chooserHeader, keys.get("chooserHeader"), textOf);
    take(column.items, keys.get("items"), textsOf);
    take(column.codeLength, keys.get("codeLength"), integerOf);
    // A list that is given but empty means that any code passes. Without the key both members stay
    // as they were, and completed() may derive the codes from the items.
    if (const toml::node* accepted = keys.get("accepted")) {
        column.accepted = textsOf(*accepted);
        column.acceptsAny = column.accepted.isEmpty();
    }
    take(column.fixedCode, keys.get("fixed"), textOf);
    take(column.defaultCode, keys.get("default"), textOf);
    take(column.least, keys.get("least"), integerOf);
    take(column.phone, keys.get("phone"), flagOf);
    take(column.digits, keys.get("digits"), flagOf);
    take(column.trimmed, keys.get("trimmed"), flagOf);
    take(column.emptyMessage, keys.get("empty"), textOf);
    take(column.invalidMessage, keys.get("invalid"), textOf);
    take(column.emptyOnPrintMessage, keys.get("emptyOnPrint"), textOf);
    // Column and codes are required together, so a later file replaces the pair as a whole.
    if (const toml::node* unless = keys.get("unless")) {
        column.unlessColumn = textOf(required(tableOf(*unless), "column"));
        column.unlessCodes = textsOf(required(tableOf(*unless), "codes"));
    }
}

}  // namespace

// Call it once per reader: the columns are appended to def_, which a second call would find
// already filled.
RegisterDef RegisterReader::read() {
    const toml::table file =
        readToml("data/" + def_.table->kind->folder + "/registers/" + def_.table->code + ".toml");
    overlay(file);
    for (const QString& field : order_) {
        def_.columns.push_back(completed(field, file));
    }
    return def_;
}

void RegisterReader::overlay(const toml::table& file) {
    allowKeys(file, {"like", "caption", "columns", "question", "preparer", "layout", "notesDeletion",
                     "gridMenu", "recordMark", "listsAfterNew", "tips", "chooser", "composed", "column"});
    // The shared file goes in first, with whatever it is like in turn, so that the keys below
    // overwrite its values. Moved further down, it would overwrite this file's.
    if (const toml::node* like = file.get("like")) {
        const QString path = "data/common/registers/" + textOf(*like) + ".toml";
        if (!isBuiltIn(path)) {
            failAt(*like, "没有文件 " + path);
        }
        overlay(readToml(path));
    }
    take(def_.caption, file.get("caption"), textOf);
    take(def_.question, file.get("question"), textOf);
    take(def_.preparer, file.get("preparer"), textOf);
    take(def_.layout, file.get("layout"), textOf);
    take(def_.notesDeletion, file.get("notesDeletion"), flagOf);
    take(def_.gridMenu, file.get("gridMenu"), flagOf);
    take(def_.recordMark, file.get("recordMark"), flagOf);
    take(def_.listsAfterNew, file.get("listsAfterNew"), flagOf);
    take(order_, file.get("columns"), textsOf);
    overlayForms(section(file, "tips"), section(file, "chooser"));
    for (const auto& [key, parts] : section(file, "composed")) {
        // A field that this table lacks is passed over, so a shared file may compose fields that
        // only some of its registers have.
        if (const QString field = QString::fromUtf8(key.str()); def_.table->hasField(field)) {
            def_.composed[field] = textsOf(parts);
        }
    }
    for (const auto& [field, keys] : section(file, "column")) {
        // The first mention of a field creates its entry, and later files change only the keys
        // they give. An entry missing from order_ never becomes a column.
        overlayColumn(columns_[QString::fromUtf8(field.str())], tableOf(keys));
    }
}

void RegisterReader::overlayForms(const toml::table& tips, const toml::table& chooser) {
    allowKeys(tips, {"calculator", "save"});
    take(def_.calculatorTip, tips.get("calculator"), textOf);
    take(def_.saveTip, tips.get("save"), textOf);
    allowKeys(chooser, {"blanks", "purges", "plain", "openLists", "nameWidth"});
    take(def_.chooserBlanks, chooser.get("blanks"), textsOf);
    take(def_.chooserPurges, chooser.get("purges"), flagOf);
    take(def_.chooserPlain, chooser.get("plain"), flagOf);
    take(def_.chooserOpenLists, chooser.get("openLists"), flagOf);
    take(def_.chooserNameWidth, chooser.get("nameWidth"), integerOf);
}

// Returns a reference, so an absent section is answered with the member nothing_, which outlives
// the call.
const toml::table& RegisterReader::section(const toml::table& file, std::string_view key) const {
    const toml::node* node = file.get(key);
    return node ? tableOf(*node) : nothing_;
}

RegisterColumn RegisterReader::completed(const QString& field, const toml::table& file) const {
    // Each listed field needs a section of its own in some file, even an empty one, besides being
    // a field of the table.
    if (!columns_.contains(field) || !def_.table->hasField(field)) {
        failAt(file, "没有栏目 " + field);
    }
    RegisterColumn column = columns_.at(field);
    column.field = field;
    column.width = def_.table->textField(field).width;
    // The header is settled before the chooser's, which falls back on it.
    if (column.header.isEmpty()) {
        column.header = def_.table->textField(field).header;
    }
    if (column.chooserHeader.isEmpty()) {
        column.chooserHeader = column.header;
    }
    // A column with a fixed code offers no list, even if a shared file gave it items, and so
    // derives no accepted codes below.
    if (!column.fixedCode.isEmpty()) {
        column.items.clear();
    }
    // Without a list of its own, a column accepts the codes its items begin with: at codeLength 2,
    // an item "01 abc" gives "01".
    if (column.accepted.isEmpty() && !column.acceptsAny) {
        for (const QString& item : column.items) {
            column.accepted << column.codeOf(item);
        }
    }
    return column;
}

}  // namespace morvel::survey
