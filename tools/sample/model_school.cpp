/*
 * Reads the model schools of one kind from built-in TOML files and checks them against the table
 * definitions while reading, so that a wrong cell, table code or count ends in an error. Each file
 * becomes one ModelSchool, which may start as a copy of another file's model and then replace
 * parts of it. School tables and population figures share one parser, which is handed a test that
 * says which cells may be filled. Nothing is kept between calls.
 */
#include "sample/model_school.h"

#include <functional>

#include "store/error.h"
#include "survey/built_in.h"
#include "survey/data_file.h"
#include "survey/definitions.h"

namespace morvel::sample {
namespace {

using namespace survey;

using CellTest = std::function<bool(int row, int column)>;

// A line holds a row number and then the figures from column 1 on: "3 10 0 5" sets (3,1) to 10 and
// (3,3) to 5. A zero may stand in a closed cell, as a placeholder, and is not stored. A row word
// that is no number counts as row 0, which both callers' tests refuse for any other figure.
Figures readFigures(const toml::node& node, const CellTest& isOpen) {
    Figures figures;
    for (const QString& line : textOf(node).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        for (int column = 1; column < words.size(); ++column) {
            const int row = words.front().toInt();
            const std::optional<Decimal> figure = Decimal::parse(words[column]);
            if (!figure || (*figure != 0 && !isOpen(row, column))) {
                failAt(node, QString("第%1行第%2列不能填 %3").arg(row).arg(column).arg(words[column]));
            }
            if (*figure != 0) {
                figures[{row, column}] = *figure;
            }
        }
    }
    return figures;
}

Figures readSchoolTable(const Kind& kind, const QString& code, const toml::node& node) {
    const TableDef* table = findTable(code);
    // Kinds are compared by address, so the caller must pass the very Kind object that the table
    // definitions point to.
    if (!table || table->kind != &kind || table->family != Family::School) {
        failAt(node, "这类学校没有基表 " + code);
    }
    return readFigures(node, [&](int row, int column) {
        // The bounds are tested first, so isLocked() is asked only about cells inside the table.
        return row >= 1 && row <= table->rowCount() && column <= table->columnCount() &&
               !table->isLocked(row, column);
    });
}

Figures readPopulation(const Kind& kind, const toml::node& node) {
    const TableDef* table = populationTable(kind);
    if (!table) {
        failAt(node, "这类学校没有学龄人口表");
    }
    // Columns 1 and 2 are computed; the city's pair shows what can be typed.
    return readFigures(node, [&](int row, int column) {
        // The file's columns 1 and 2 are tested as the table's columns 3 and 4 but stored as 1 and
        // 2; writePopulation() shifts them to their place.
        return row >= 1 && row <= table->rowCount() && column <= 2 && !table->isLocked(row, column + 2);
    });
}

ModelSchool readModel(const Kind& kind, const QString& path) {
    const toml::table file = readToml(path);
    allowKeys(file, {"like", "name", "categories", "sponsors", "locations", "years", "entry-age",
                     "organisation", "share", "largest", "unscaled", "population", "tables"});

    ModelSchool model;
    if (const toml::node* like = file.get("like")) {
        // The other model is read first and the keys of this file are applied over it. It is named
        // without folder and ending: "b" in sample/pz/a.toml means sample/pz/b.toml.
        model = readModel(kind, path.section('/', 0, -2) + "/" + textOf(*like) + ".toml");
    }

    take(model.name, file.get("name"), textOf);
    take(model.categories, file.get("categories"), textsOf);
    take(model.sponsors, file.get("sponsors"), textOf);
    take(model.locations, file.get("locations"), textOf);
    take(model.years, file.get("years"), textOf);
    take(model.entryAge, file.get("entry-age"), textOf);
    take(model.organisation, file.get("organisation"), textOf);
    take(model.share, file.get("share"), integerOf);
    take(model.largest, file.get("largest"), integerOf);
    take(model.unscaled, file.get("unscaled"), textsOf);
    take(model.population, file.get("population"),
         [&](const toml::node& node) { return readPopulation(kind, node); });
    if (const toml::node* tables = file.get("tables")) {
        for (const auto& [key, node] : tableOf(*tables)) {
            const QString code = QString::fromUtf8(key.str());
            // A table given here replaces the inherited one whole, not cell by cell; inherited
            // tables that the file does not name stay.
            model.tables[code] = readSchoolTable(kind, code, node);
        }
    }
    // SchoolMaker takes remainders by the number of categories and by largest, so neither may be
    // zero, and a share below 1 would give the model no lots. A file named by "like" passes this
    // check on its own as well.
    if (model.categories.empty() || model.share < 1 || model.largest < 1) {
        failAt(file, "categories 不能为空，share 和 largest 至少为 1");
    }
    return model;
}

}  // namespace

std::vector<ModelSchool> modelSchools(const Kind& kind) {
    std::vector<ModelSchool> models;
    for (const QString& path : builtInFiles("sample/" + kind.folder)) {
        models.push_back(readModel(kind, path));
    }
    if (models.empty()) {
        throw Error("没有" + kind.title + "的样板学校");
    }
    return models;
}

const TableDef* populationTable(const Kind& kind) {
    for (const TableDef& table : allTables()) {
        if (table.population && table.kind == &kind) {
            return &table;
        }
    }
    return nullptr;
}

}  // namespace morvel::sample
