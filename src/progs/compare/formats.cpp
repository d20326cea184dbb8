/*
 * Turns a year comparison into a stored table or into lines of the message list. Both ways start
 * from compareYears, which has finished before anything is written from its result, and both pair
 * a unit's changes with the totals by position, so the order of the totals must be the same
 * throughout. The table way passes one record from line to line and commits all lines in one
 * transaction. The message way sets each change against the warning value at the same position.
 */
#include "progs/compare/formats.h"

#include <algorithm>

#include "progs/compare/comparison.h"
#include "progs/compare/totals.h"
#include "store/gbk.h"
#include "store/transaction.h"
#include "survey/session.h"

namespace morvel::compare {
namespace {

using survey::Family;
using survey::Kind;
using survey::TableDef;
using Standing = ComparedUnit::Standing;

// Counted from 1 and tied to the order of the columns in describeComparison; appendChange picks
// the wording of its remark by it, so the two change together.
constexpr int kGrowthColumn = 4;

// The register of the same family supplies the first two text fields, so codes and names have the
// widths that they have there. The remark must stay last of the texts, because schemaOf finds it
// by that place.
TableDef describeComparison(const Kind& kind, Family family) {
    TableDef table{.code = "sndz" + kind.prefix(family), .kind = &kind};
    table.path = kind.localFolder() + "/" + table.code;
    table.caption = kind.title + survey::familyName(family) + "与上年数据对照";
    const std::vector<survey::TextField>& unit = survey::registerOf(kind, family).textFields;
    table.textFields = {unit[0], unit[1], {"zb", "指标", 20}, {"sm", "说明", 254}};
    table.columns = {{"本年"}, {"上年"}, {"增减"}, {"增长率(%)", 2}};
    return table;
}

// The remark, last of the texts, goes behind the figures.
store::Schema schemaOf(const TableDef& table) {
    std::vector<store::Field> fields = table.schema().fields();
    const auto remark = fields.begin() + std::ssize(table.textFields) - 1;
    // With four texts and four figures the remark moves from index 3 to index 7, and each figure
    // moves one place forward; the order is otherwise kept.
    std::rotate(remark, remark + 1, fields.end());
    return store::Schema(std::move(fields));
}

QString remarkOn(Standing standing) {
    return standing == Standing::New    ? "新增，上年无数据"
           : standing == Standing::Gone ? "减少，本年无数据"
                                        : "";
}

// A figure that its column cannot hold is left blank, and the remark says so before what it says of the line.
void appendChange(store::TableEdit& result, store::Record& line, const QString& total, const Change& change,
                  const QStringList& remarks) {
    // The line comes in with its code and name already set. All other fields are written on each
    // call, blanks included, so nothing of the total before shows through.
    line.setText("zb", total);
    QStringList tooLarge;
    const std::optional<Decimal> growth = change.growth();
    // A growth beyond what a figure holds is none, as one from 0 is.
    if (!growth && change.difference() && *change.lastYear != 0) {
        tooLarge << "增长率过大";
    }
    // The figures are listed in the order of the table's columns, and the count goes up before it
    // is used, so they land in columns 1 to 4.
    int column = 0;
    for (const auto& figure : {change.thisYear, change.lastYear, change.difference(), growth}) {
        const store::Field& field = result.schema().field(survey::columnField(++column));
        // A missing figure counts as held: it is stored as a blank without a remark that it is too
        // large.
        const bool held = !figure || store::holds(field, *figure);
        if (!held) {
            tooLarge << (column == kGrowthColumn ? "增长率过大" : "数值过大");
        }
        line.setNumberOrBlank(field.name, held ? figure : std::nullopt);
    }
    // This year's figure, last year's and the difference can all be too wide at once, and each
    // would add the same words.
    tooLarge.removeDuplicates();
    line.setBytes("sm", gbk::encodeLossy((tooLarge + remarks).join("；")));
    result.append(line);
}

// Any growth from nothing is beyond every value.
bool isBeyond(const Change& change, Decimal warningValue) {
    // The sign is dropped, so a fall counts like a rise. At a warning value of 20, a growth of 20
    // or -20 is not beyond it, while 21 and -21 are.
    if (const std::optional<Decimal> growth = change.growth()) {
        return std::max(*growth, -*growth) > warningValue;
    }
    // From 0 to 5 is beyond whatever the warning value is, and from 0 to 0 is not. A missing
    // difference counts as 0, so a side that could not be read gives no finding here.
    return change.difference().value_or(0) != 0;
}

// Both years' figures are dereferenced, so this may be called only for a change that has them, as
// one that passed isBeyond does. Without a growth figure that part of the text is left out.
QString growthFinding(const QString& total, const Change& change, Decimal warningValue) {
    const std::optional<Decimal> growth = change.growth();
    return QString("->%1 本年[%2] 上年[%3]%4==>超过警示值[%5%]")
        .arg(total, change.thisYear->toString(), change.lastYear->toString(),
             growth ? " 增长率[" + growth->toString(2) + "%]" : QString(), warningValue.toString());
}

}  // namespace

const TableDef& comparisonTable(const Kind& kind, Family family) {
    // Built on the first call for all kinds and both families, then kept, so the returned
    // references stay valid. A prefix that is not in the map makes at() throw.
    static const auto tables = [] {
        std::map<QString, TableDef> byPrefix;
        for (const Kind& each : survey::kinds()) {
            for (const Family compared : {Family::School, Family::County}) {
                byPrefix.emplace(each.prefix(compared), describeComparison(each, compared));
            }
        }
        return byPrefix;
    }();
    return tables.at(kind.prefix(family));
}

void tabulate(survey::Session& session, const Kind& kind, Family family) {
    // Reading takes most of the work, the lines of the units and their commit the rest.
    constexpr double kReadShare = 0.8;
    constexpr std::size_t kSteps = 1000;
    constexpr std::size_t kUnitsPerReport = 2048;
    const Comparison comparison = compareYears(session, kind, family, kReadShare);
    const TableDef& table = comparisonTable(kind, family);
    // The units' lines cover the first half of the remaining fifth and the commit the second: the
    // count stands at about 800 when reading ends, 900 when the commit starts and 1000 at its end.
    const auto report = [&](double done) {
        session.progress().report(
            table.caption, static_cast<std::size_t>((kReadShare + (1 - kReadShare) * done) * kSteps), kSteps);
    };
    store::Transaction transaction(session.store());
    store::TableEdit& result = transaction.create(table.path, schemaOf(table));
    store::Record line(result.schema());
    // The overall lines must come before the loop over the units: the code field has not been set
    // yet, and afterwards it would hold the last unit's code.
    line.setText(table.nameField(), "合计");
    for (const ComparedTotal& total : comparison.totals) {
        appendChange(result, line, total.name, total.overall, total.problems + comparison.overlaps);
    }
    for (std::size_t i = 0; i < comparison.units.size(); ++i) {
        const ComparedUnit& unit = comparison.units[i];
        if (i % kUnitsPerReport == 0) {
            report(0.5 * static_cast<double>(i) / static_cast<double>(comparison.units.size()));
        }
        line.setBytes(table.codeField(), gbk::encodeLossy(unit.code));
        line.setBytes(table.nameField(), gbk::encodeLossy(unit.name));
        // A continuing unit gets an empty list and not a list of one empty text, which would leave
        // a separator hanging behind a remark on a figure that is too large.
        const QStringList remarks =
            unit.standing == Standing::Continuing ? QStringList() : QStringList(remarkOn(unit.standing));
        for (std::size_t total = 0; total < unit.changes.size(); ++total) {
            appendChange(result, line, comparison.totals[total].name, unit.changes[total], remarks);
        }
    }
    transaction.commit([&](const QString&, double done) { report(0.5 + 0.5 * done); });
}

void reportGrowth(survey::Session& session, const Kind& kind, Family family) {
    survey::MessageList& messages = session.messages();
    messages.start(survey::kTitleIndent, "[" + comparisonTable(kind, family).caption + "报告]");
    const WarningValues values = warningValues(session, kind);
    const Comparison comparison = compareYears(session, kind, family);

    QStringList problems;
    for (const ComparedTotal& total : comparison.totals) {
        problems << total.problems;
    }
    // One unreadable table can lie behind several totals and then brings the same problem to each
    // of them; it is listed once, at its first place.
    problems.removeDuplicates();
    for (const QString& problem : problems) {
        messages.add(problem);
    }

    for (const ComparedUnit& unit : comparison.units) {
        const QString head = survey::registerOf(kind, family).noun() + "(" + unit.code + ")" + unit.name;
        if (unit.standing != Standing::Continuing) {
            messages.add(head + "==>" + remarkOn(unit.standing));
            // A unit that is new or gone gets this one line, and its growth is not looked at.
            continue;
        }
        // The values have been brought to the number of the kind's totals, so the index is meant
        // to fit the unit's changes too. An empty value skips its total.
        for (std::size_t total = 0; total < values.size(); ++total) {
            if (values[total] && isBeyond(unit.changes[total], *values[total])) {
                messages.add(
                    head + growthFinding(comparison.totals[total].name, unit.changes[total], *values[total]));
            }
        }
    }
}

}  // namespace morvel::compare
