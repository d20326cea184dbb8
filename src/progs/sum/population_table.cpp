/*
 * Reads the whole population table once into a hash by unit and row code, from which fill() then
 * serves one unit after another without going back to the table. Both do nothing when the map
 * names no population.
 */
#include "progs/sum/population_table.h"

#include "progs/sum/lines.h"
#include "store/gbk.h"
#include "survey/definitions.h"

namespace morvel::sum {

PopulationTable::PopulationTable(Run& run, const Map& map) : run_(run), wanted_(map.population) {
    if (!wanted_) {
        return;
    }
    const store::Table table = run.open(survey::table(map.population->table));
    const store::Field& all = table.field(survey::columnField(map.population->all));
    const store::Field& girls = table.field(survey::columnField(map.population->girls));
    for (const store::RecordView record : table) {
        const std::pair key{record.text("distcode"), record.text("bh")};
        // The first record of a unit and row code wins; later duplicates are ignored.
        if (!people_.contains(key)) {
            people_[key] = {record.number(all), record.number(girls)};
        }
    }
}

void PopulationTable::fill(Grid& figures, const RowNames& names, const QString& unit, const QString& unitName,
                           const store::Schema& target) const {
    if (!wanted_) {
        return;
    }
    for (int row = 1; row <= figures.rows(); ++row) {
        // Rows count from 1 and names from 0, so `names` needs at least as many entries as the
        // grid has rows.
        const RowName& name = names[row - 1];
        if (!people_.contains({unit, name.code})) {
            run_.say(lines::noPopulation(unitName, gbk::padded(name.code, 2),
                                         gbk::padded(name.name, target.field("bhname").width)));
        }
        // For a missing key value() gives default figures, which still replace what columns 1 and
        // 2 held.
        const People people = people_.value({unit, name.code});
        figures.at(row, 1) = people.all;
        figures.at(row, 2) = people.girls;
    }
}

}  // namespace morvel::sum
