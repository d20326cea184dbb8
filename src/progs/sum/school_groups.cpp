/*
 * Splits school records into groups by a few bytes of one field and writes each group to the
 * target as its sum, followed by the schools themselves if the listing asks for them.
 * groupCodeOf() chooses the bytes, groupsOf() collects the records that share them, and headOf()
 * finds the name for a group. groupRegister() takes the same steps over a register but hands the
 * groups back instead of writing them. The groups hold views of records, so the table they came
 * from must outlive them.
 */
#include "progs/sum/school_groups.h"

#include <functional>

#include "progs/sum/lines.h"
#include "progs/sum/row_adder.h"
#include "progs/sum/writing.h"
#include "store/gbk.h"
#include "survey/definitions.h"

namespace morvel::sum {
namespace {

using store::RecordView;
using survey::TableDef;

// The characters of a record that tell its group.
struct GroupCode {
    QString field;
    // Start and length count bytes, because groupsOf() cuts the undecoded field.
    std::size_t start;
    std::size_t length;
    QString registerField;  // holds the code followed by its name; empty for an area
    QString label;
};

// Three groupings share the field xz: a value 1234 belongs to category 12, sponsor 3 and location
// 4. Another grouping is cast to survey::Level, so the two enums must agree in their numbers, and
// takes the leading digits of the school code.
GroupCode groupCodeOf(Grouping grouping) {
    switch (grouping) {
        case Grouping::Category:
            return {"xz", 0, 2, "lb", "类别"};
        case Grouping::Sponsor:
            return {"xz", 2, 1, "bb", "办别"};
        case Grouping::Location:
            return {"xz", 3, 1, "cx", "城乡"};
        default:
            const int digits = survey::significantDigits(static_cast<survey::Level>(grouping));
            return {"xxdm", 0, static_cast<std::size_t>(digits), {}, {}};
    }
}

constexpr std::size_t kRecordsPerReport = 4096;

// `read` is told every few thousand records how many are read.
std::map<std::string_view, std::vector<RecordView>> groupsOf(
    const store::Table& table, const GroupCode& code, const RowAdder* adder,
    const std::function<void(std::size_t)>& read = {}) {
    // The map's keys are views of the record bytes, not copies. The map sorts the groups by code,
    // and within a group the records keep the order of table.ordered().
    const store::Field& field = table.field(code.field);
    std::map<std::string_view, std::vector<RecordView>> groups;
    std::size_t done = 0;
    for (const RecordView record : table.ordered()) {
        if (read && ++done % kRecordsPerReport == 0) {
            read(done);
        }
        if (!adder || !adder->isLeftover(record)) {
            const std::string_view bytes = record.bytes(field);
            // substr() throws when it starts beyond the end, so the start is held to the field's
            // size; a value too short for the code goes to the group with an empty code.
            groups[bytes.substr(std::min(code.start, bytes.size()), code.length)].push_back(record);
        }
    }
    return groups;
}

Stamp headOf(Run& run, const store::Table& schools, const GroupCode& code, const QString& group) {
    if (code.registerField.isEmpty()) {
        return run.areaUnit(survey::codeOfArea(group));
    }
    // The first school whose register field holds the code and more text gives the name: for group
    // 11, "11abc" yields "abc". If none does, the label and code stand in, as in 类别[11].
    for (const RecordView school : schools) {
        const QString picked = school.text(code.registerField);
        if (picked.startsWith(group) && picked.size() > group.size()) {
            return {group, picked.mid(group.size()), {}};
        }
    }
    return {group, QString("%1[%2]").arg(code.label, group), {}};
}

}  // namespace

std::vector<SchoolGroup> groupRegister(Run& run, const store::Table& schools, Grouping grouping) {
    const GroupCode code = groupCodeOf(grouping);
    std::vector<SchoolGroup> groups;
    for (auto& [group, records] : groupsOf(schools, code, nullptr)) {
        groups.push_back({headOf(run, schools, code, gbk::decode(group)), std::move(records)});
    }
    return groups;
}

void groupSchools(survey::Session& session, const TableDef& source, const TableDef& target, Grouping grouping,
                  Listing listing) {
    Run::once(session, target, [&](Run& run) {
        const RowNames names = run.rowNames(source);
        const store::Table table = run.open(source);
        const store::Table schools = run.open(survey::registerOf(source));
        // headOf() may need this register only after the target's rewrite has begun, so its
        // absence has to show here.
        run.need(survey::supervisorRegister());
        store::TableEdit& result = run.rewrite(target);
        if (table.empty()) {
            // An empty source is reported but does not stop the work: the target is still
            // rewritten, with no groups.
            run.say(lines::noSchools(source.code));
        }

        const GroupCode code = groupCodeOf(grouping);
        const RowAdder adder(run, source, table);
        // The records are grouped in the first half of the work, and summed in the second.
        const std::size_t size = table.size();
        const auto groups =
            groupsOf(table, code, &adder, [&](std::size_t read) { run.reportWithin(read, 2 * size); });
        std::size_t done = 0;
        for (const auto& [group, records] : groups) {
            // True when the group crosses a multiple of 4096 records: after 4000, a group of 200
            // reports and one of 50 does not.
            if ((done + records.size()) / kRecordsPerReport != done / kRecordsPerReport) {
                run.reportWithin(size + done, 2 * size);
            }
            done += records.size();
            Grid sums(source.rowCount(), source.columnCount());
            for (const RecordView& record : records) {
                adder.add(record, sums);
            }
            Stamp head = headOf(run, schools, code, gbk::decode(group));
            head.name += "合计";
            appendRows(result, head, names, sums);
            if (listing == Listing::SumsAndSchools) {
                std::ranges::for_each(records, [&](const RecordView& record) { result.append(record); });
            }
        }
    });
}

}  // namespace morvel::sum
