// Reads a register's file over those that it is like, so that the last word on each key is its own.
//
//     const RegisterDef schools = RegisterReader(survey::table("pxj11")).read();
#pragma once

#include <QStringList>
#include <map>
#include <string_view>

#include "survey/data_file.h"
#include "survey/register_def.h"

namespace morvel::survey {

class RegisterReader {
public:
    explicit RegisterReader(const TableDef& table) : def_{.table = &table} {}

    RegisterDef read();

private:
    void overlay(const toml::table& file);
    void overlayForms(const toml::table& tips, const toml::table& chooser);
    const toml::table& section(const toml::table& file, std::string_view key) const;
    RegisterColumn completed(const QString& field, const toml::table& file) const;

    RegisterDef def_;
    QStringList order_;
    std::map<QString, RegisterColumn> columns_;
    const toml::table nothing_{};
};

}  // namespace morvel::survey
