/*
 * Turns grids of sums into records. appendRows() writes one record for each grid row under a
 * unit's stamp; writeTranscription() uses it for the total and then for each area, while
 * writeFace() writes a single record of its own. Both get the target table from the run's
 * rewrite().
 */
#include "progs/sum/writing.h"

#include "progs/sum/written_rows.h"
#include "survey/definitions.h"

namespace morvel::sum {

// The size comes from the table and not from the first grid, so a total can be made even when
// there are no areas.
Grid total(const AreaSums& areas, const survey::TableDef& table) {
    Grid sum(table.rowCount(), table.columnCount());
    for (const auto& [area, figures] : areas) {
        sum += figures;
    }
    return sum;
}

void appendRows(store::TableEdit& table, const Stamp& stamp, const RowNames& names, const Grid& figures,
                RowsDigest* digest) {
    const store::Schema& schema = table.schema();
    // One record serves all the rows: the stamp is set once, and everything set in the loop below
    // must be set again for each row.
    store::Record record(schema);
    if (schema.find("xxdm")) {
        record.setText("xxdm", stamp.code);
        record.setText("xxmc", stamp.name);
    } else {
        record.setText("distcode", stamp.code);
        record.setText("distname", stamp.name);
        record.setText("sxcode", stamp.attributes);
    }
    std::vector<store::Field> columns;
    for (int column = 1; column <= figures.columns(); ++column) {
        columns.push_back(schema.field(survey::columnField(column)));
    }
    // Grid rows and columns count from 1, the vectors from 0, so row 1 takes names[0]. There must
    // be at least as many names as rows.
    for (int row = 1; row <= figures.rows(); ++row) {
        record.setText("bh", names[row - 1].code);
        record.setText("bhname", names[row - 1].name);
        for (int column = 1; column <= figures.columns(); ++column) {
            record.setNumber(columns[column - 1], figures.at(row, column));
        }
        table.append(record);
        if (digest) {
            digest->add(record);
        }
    }
}

void writeFace(Run& run, const survey::TableDef& source, const survey::TableDef& target,
               const QString& noDataLine) {
    const QString code = firstCode(run.open(source), source.codeField());
    run.need(target);
    const auto own = run.ownRecord(code, noDataLine);
    store::TableEdit& face = run.rewrite(target);
    face.append(own ? store::Record(face.schema(), *own) : store::Record(face.schema()));
}

void writeTranscription(Run& run, const survey::TableDef& target, const RowNames& names,
                        const AreaSums& areas) {
    run.need(survey::supervisorRegister());
    store::TableEdit& table = run.rewrite(target);
    appendRows(table, {{}, "合计", {}}, names, total(areas, target));
    for (const auto& [area, figures] : areas) {
        appendRows(table, run.areaUnit(area), names, figures);
    }
}

}  // namespace morvel::sum
