/*
 * Parses built-in TOML files and hands out their values by type. Whatever does not fit, from bad
 * syntax to a wrong type, ends as an Error that begins with file and line. The accessors take
 * nodes of the tree that readToml returns, and go through one checked cast.
 */
#include "survey/data_file.h"

#include <algorithm>

#include "store/error.h"
#include "survey/built_in.h"

namespace morvel::survey {
namespace {

Error errorAt(const toml::source_region& source, const QString& what) {
    const QString file = source.path ? QString::fromStdString(*source.path) : QString();
    return Error(QString("%1:%2: %3").arg(file, QString::number(source.begin.line), what));
}

// The node must already have the type, as nothing is converted: a quoted "1" is no integer. failAt
// always throws, so `value` is not null at the return.
template <typename T>
const auto& as(const toml::node& node, const char* expected) {
    const auto* value = node.as<T>();
    if (!value) {
        failAt(node, QString("此处应为") + expected);
    }
    return *value;
}

}  // namespace

toml::table readToml(const QString& path) {
    const QByteArray text = builtInFile(path);
    try {
        // The path given here is kept in the source region of the nodes, where errorAt later finds
        // it.
        return toml::parse(std::string_view(text.data(), text.size()), path.toStdString());
    } catch (const toml::parse_error& error) {
        throw errorAt(error.source(), error.what());
    }
}

void failAt(const toml::node& node, const QString& what) {
    throw errorAt(node.source(), what);
}

// Makes a misspelt key an error instead of a silently ignored setting. Only the table's own keys
// are checked, not those of tables nested in it.
void allowKeys(const toml::table& table, std::initializer_list<std::string_view> keys) {
    for (const auto& [key, value] : table) {
        if (std::ranges::find(keys, key.str()) == keys.end()) {
            failAt(value, "不认识的项目 " + QString::fromUtf8(key.str()));
        }
    }
}

const toml::node& required(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (!node) {
        // A missing key has no position, so the error points to the table that lacks it.
        failAt(table, "缺少项目 " + QString::fromUtf8(key));
    }
    return *node;
}

QString textOf(const toml::node& node) {
    return QString::fromStdString(as<std::string>(node, "文字").get());
}

QStringList textsOf(const toml::node& node) {
    QStringList texts;
    for (const toml::node& entry : arrayOf(node)) {
        // An entry that is not text is reported at its own line, not at that of the array.
        texts << textOf(entry);
    }
    return texts;
}

int integerOf(const toml::node& node) {
    return static_cast<int>(as<int64_t>(node, "整数").get());
}

bool flagOf(const toml::node& node) {
    return as<bool>(node, " true 或 false").get();
}

// The reference, like that of arrayOf, points into the parsed tree, which must outlive it.
const toml::table& tableOf(const toml::node& node) {
    return as<toml::table>(node, " { ... }");
}

const toml::array& arrayOf(const toml::node& node) {
    return as<toml::array>(node, " [ ... ]");
}

}  // namespace morvel::survey
