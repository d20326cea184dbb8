// Reading the files of data/, which are built into the program. A mistake is thrown as an Error that names
// its file and line.
//
//   const toml::table file = readToml("data/pz/kind.toml");
//   allowKeys(file, {"schoolTables", "countyTables"});
//   const QStringList numbers = textsOf(required(file, "schoolTables"));
#pragma once

#include <toml++/toml.h>

#include <QStringList>
#include <initializer_list>
#include <string_view>

namespace morvel::survey {

toml::table readToml(const QString& path);

[[noreturn]] void failAt(const toml::node& node, const QString& what);

// Refuses every other key, so that a misspelt one does not pass for a default.
void allowKeys(const toml::table& table, std::initializer_list<std::string_view> keys);

const toml::node& required(const toml::table& table, std::string_view key);

QString textOf(const toml::node& node);
QStringList textsOf(const toml::node& node);
int integerOf(const toml::node& node);
bool flagOf(const toml::node& node);
const toml::table& tableOf(const toml::node& node);
const toml::array& arrayOf(const toml::node& node);

// Reads the node into `value`, which keeps its default where the key is not given and the node is null.
template <typename Value, typename Reader>
void take(Value& value, const toml::node* node, Reader read) {
    if (node) {
        value = read(*node);
    }
}

}  // namespace morvel::survey
