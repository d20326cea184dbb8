// A libFuzzer target for a table that comes from outside (see scripts/fuzz). The input is read as a folder
// view shows a table, every record under its own fields, and as last year's copy of each table that the year
// comparison reads, against the sample's tables of this year. Refusing it with an Error is right; anything
// else is a finding.
#include <QFile>
#include <set>

#include "fuzz/sample_root.h"
#include "progs/compare/comparison.h"
#include "progs/compare/totals.h"
#include "store/error.h"

namespace morvel::fuzz {
namespace {

void view(const QString& path) {
    try {
        const store::Table table = store::Table::fromFile(path, {}, "input");
        for (const store::RecordView record : table.stored()) {
            for (const store::Field& field : record.schema().fields()) {
                record.text(field);
            }
        }
    } catch (const Error&) {
    }
}

// Those of both families, each once.
std::set<const survey::TableDef*> comparedTables() {
    std::set<const survey::TableDef*> tables;
    for (const compare::Total& total : compare::totalsOf(sampleKind())) {
        for (const survey::Figure& figure : {total.school, total.county}) {
            for (const survey::Cell& cell : figure) {
                tables.insert(cell.table);
            }
        }
    }
    return tables;
}

void compareWithLastYear(const QByteArray& input) {
    survey::Session& session = sampleRoot();
    static const std::set<const survey::TableDef*> tables = comparedTables();
    for (const survey::TableDef* table : tables) {
        QFile file(session.root().path("上年数据/" + table->code + ".dbf"));
        file.open(QIODevice::WriteOnly);
        file.write(input);
    }
    for (const survey::Family family : {survey::Family::School, survey::Family::County}) {
        try {
            compare::compareYears(session, sampleKind(), family);
        } catch (const Error&) {
        }
    }
}

}  // namespace
}  // namespace morvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
    const QByteArray input(data, static_cast<qsizetype>(size));
    morvel::fuzz::view(morvel::fuzz::saved("input.dbf", input));
    morvel::fuzz::compareWithLastYear(input);
    return 0;
}
