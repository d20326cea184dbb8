// Turns the files of data/ into table definitions, following `like` and splicing in the shared lists.
#pragma once

#include <map>

#include "survey/data_file.h"
#include "survey/table_def.h"

namespace morvel::survey {

class TableReader {
public:
    TableReader();

    // Completes a table whose code, kind, family and chain neighbours are set.
    void read(TableDef& table);

    // The header fields that the table's file stores besides its kind's usual ones.
    QStringList storedFields(const QString& code);

private:
    const toml::table& file(const QString& name, const toml::node* namedAt = nullptr);
    const toml::node* find(const QString& name, std::string_view key);
    // As find(), but not from a table of another family than `table`'s, whose forms are not its forms.
    const toml::node* findInFamily(const TableDef& table, std::string_view key);
    const toml::node& need(const QString& name, std::string_view key);
    QStringList names(const toml::node& node, int depth = 0) const;

    void readColumns(TableDef& table);
    void readGroups(TableDef& table);
    void readRows(TableDef& table);
    void readForm(TableDef& table);

    std::map<QString, QString> paths_;  // of tables and layouts, by name
    std::map<QString, toml::table> files_;
    std::map<QString, const toml::node*> lists_;
};

}  // namespace morvel::survey
