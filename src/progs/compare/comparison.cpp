#include "progs/compare/comparison.h"

#include <set>

#include "progs/compare/last_year.h"
#include "progs/compare/overlap.h"
#include "progs/compare/totals.h"
#include "store/error.h"
#include "store/gbk.h"
#include "survey/outside_table.h"
#include "survey/session.h"

namespace morvel::compare {
namespace {

using survey::Figure;
using survey::TableDef;
using Unit = survey::UnitFigures::Unit;

// Over all units, of each figure. An Error where one does not fit.
std::vector<Decimal> sumsOf(const survey::UnitFigures& figures, std::size_t count) {
    std::vector<Decimal> sums(count);
    for (const auto& [code, unit] : figures.units()) {
        for (std::size_t figure = 0; figure < count; ++figure) {
            sums[figure] += unit.values[figure];
        }
    }
    return sums;
}

// What could be read of one year's tables.
class Year {
public:
    // Of the records, only those of units whose code begins with `area` count. `report` gets how many of the
    // tables have been read, a share of one within a table; `open` takes the first `opening` of a table's
    // share, and tells it how far it is within that.
    Year(const QString& name, const std::vector<Figure>& figures,
         const std::function<store::Table(const TableDef&, const std::function<void(double)>& within)>& open,
         const std::function<void(const TableDef&, double read, std::size_t tables)>& report, double opening,
         const QString& area)
        : read_(figures), sums_(figures.size()), problems_(figures.size()) {
        std::map<const TableDef*, QString> failures;
        const std::vector<const TableDef*> tables = read_.tables();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const TableDef* table = tables[i];
            try {
                // A table that fails halfway, or whose figures do not add up within what a figure holds, must
                // not leave its first units to pass for all.
                survey::UnitFigures extended = read_;
                const auto within = [&](double share) {
                    report(*table, static_cast<double>(i) + share, tables.size());
                };
                within(0);
                const store::Table records = open(*table, [&](double share) { within(opening * share); });
                extended.add(*table, records, area, [&](std::size_t read, std::size_t size) {
                    within(opening + (1 - opening) * static_cast<double>(read) / static_cast<double>(size));
                });
                sums_ = sumsOf(extended, figures.size());
                read_ = std::move(extended);
            } catch (const Error& error) {
                failures[table] =
                    table->code + "->" + name + "数据无法对照：" + gbk::printable(error.message());
            }
        }
        whole_ = failures.empty();
        if (const QStringList enclosing = enclosingUnits(read_); !enclosing.isEmpty()) {
            overlaps_ << QString("%1单位(%2)%3与其下级单位都有数据，合计中可能重复计入")
                             .arg(name, gbk::printable(enclosing.first()), enclosing.size() > 1 ? "等" : "");
        }
        // A count of the units is made of every table, as they are met in any of them.
        for (std::size_t total = 0; total < figures.size(); ++total) {
            counted_.push_back(figures[total].empty());
            for (const auto& [table, failure] : failures) {
                if (counted_[total] || std::ranges::count(figures[total], table, &survey::Cell::table) > 0) {
                    problems_[total] << failure;
                }
            }
        }
    }

    const std::map<QString, Unit>& units() const { return read_.units(); }
    const QStringList& problems(std::size_t total) const { return problems_[total]; }
    const QStringList& overlaps() const { return overlaps_; }

    // Whether a unit that was not met can be said to be absent: not where its rows may lie in a table that
    // could not be read.
    bool knowsUnits() const { return whole_; }

    const Unit* find(const QString& code) const {
        const auto found = units().find(code);
        return found == units().end() ? nullptr : &found->second;
    }

    // An absent unit, null, has 0.
    std::optional<Decimal> value(const Unit* unit, std::size_t total) const {
        if (!problems_[total].isEmpty()) {
            return std::nullopt;
        }
        return !unit ? Decimal() : counted_[total] ? Decimal(1) : unit->values[total];
    }

    std::optional<Decimal> sum(std::size_t total) const {
        if (!value(nullptr, total)) {
            return std::nullopt;
        }
        return counted_[total] ? Decimal(units().size()) : sums_[total];
    }

private:
    survey::UnitFigures read_;
    std::vector<Decimal> sums_;
    std::vector<QStringList> problems_;
    QStringList overlaps_;
    std::vector<bool> counted_;
    bool whole_ = true;
};

// Last year's tables are read as strictly as a package's: a row that is none of the table's, a row twice or
// a figure that ours cannot hold would be summed without a word. Named by the file, as the store names it.
// `within` is told how far it is.
void requireSound(const TableDef& table, const store::Table& records,
                  const std::function<void(double)>& within) {
    const QString& file = records.schema().label();
    const auto half = [&](double from) {
        return [&within, from](std::size_t done, std::size_t total) {
            within(from + 0.5 * static_cast<double>(done) / static_cast<double>(total));
        };
    };
    survey::testOutsideTable(table, records, file, survey::Completeness::Partial, half(0));
    if (const QStringList faults =
            survey::rowSetFaults(table, records.stored(), file, survey::Completeness::Partial, half(0.5));
        !faults.isEmpty()) {
        throw Error(faults.join("；"));
    }
}

bool holdsArea(const TableDef& table, const store::Table& records, const QString& area) {
    const store::Field& code = records.field(table.codeField());
    for (const store::RecordView record : records) {
        if (record.text(code).startsWith(area)) {
            return true;
        }
    }
    return false;
}

ComparedUnit compareUnit(const QString& code, const Year& thisYear, const Year& lastYear,
                         std::size_t totals) {
    const Unit* now = thisYear.find(code);
    const Unit* before = lastYear.find(code);
    ComparedUnit unit{code, (now ? now : before)->name};
    if (!before && lastYear.knowsUnits()) {
        unit.standing = ComparedUnit::Standing::New;
    } else if (!now && thisYear.knowsUnits()) {
        unit.standing = ComparedUnit::Standing::Gone;
    }
    for (std::size_t total = 0; total < totals; ++total) {
        unit.changes.push_back({thisYear.value(now, total), lastYear.value(before, total)});
    }
    return unit;
}

}  // namespace

std::optional<Decimal> Change::difference() const {
    return thisYear && lastYear ? std::optional(*thisYear - *lastYear) : std::nullopt;
}

std::optional<Decimal> Change::growth() const {
    const std::optional<Decimal> change = difference();
    return change ? Decimal::scaled(*change, 100, *lastYear) : std::nullopt;
}

Comparison compareYears(survey::Session& session, const survey::Kind& kind, survey::Family family,
                        double share) {
    constexpr double kSteps = 1000;
    const auto report = [&](const TableDef& table, double read, std::size_t tables) {
        session.progress().report(table.caption, static_cast<std::size_t>(share * kSteps * read / tables),
                                  static_cast<std::size_t>(kSteps));
    };
    const std::vector<Total> totals = totalsOf(kind);
    std::vector<Figure> figures;
    for (const Total& total : totals) {
        figures.push_back(family == survey::Family::School ? total.school : total.county);
    }
    // Both years count the units of the user's area alone: the root may hold others, and last year's files
    // may be those of a wider area, such as the province's given to a county.
    const QString area = session.userArea();
    std::set<const TableDef*> noneThisYear;  // read, and holding no unit of the area
    const Year thisYear(
        "本年", figures,
        [&](const TableDef& table, const std::function<void(double)>&) {
            store::Table records = session.open(table);
            if (!holdsArea(table, records, area)) {
                noneThisYear.insert(&table);
            }
            return records;
        },
        // This year's tables are the first half of the work, last year's the second.
        [&](const TableDef& table, double read, std::size_t tables) { report(table, read, 2 * tables); }, 0,
        area);
    const Year lastYear(
        "上年", figures,
        [&](const TableDef& table, const std::function<void(double)>& within) {
            store::Table records = openLastYear(session.root(), table);
            requireSound(table, records, within);
            // A table may rightly stay empty, as that of senior middle pupils does where there are none.
            // Where this year's could not be read, that is told under 本年 alone, and last year's is read
            // as any other.
            const bool unused = !thisYear.units().empty() && noneThisYear.contains(&table);
            if (unused) {
                return records;
            }
            // Named by the file, as every other refusal of last year's tables is.
            const QString& file = records.schema().label();
            if (records.empty()) {
                throw Error(file + " 表中无数据");
            }
            if (!holdsArea(table, records, area)) {
                throw Error(QString("%1 表中没有本单位所辖范围（%2）内的数据").arg(file, area));
            }
            return records;
        },
        [&](const TableDef& table, double read, std::size_t tables) {
            report(table, static_cast<double>(tables) + read, 2 * tables);
        },
        // Last year's tables are read as strictly as a package's, a pass over each before its figures.
        0.5, area);

    Comparison comparison{.overlaps = thisYear.overlaps() + lastYear.overlaps()};
    for (std::size_t total = 0; total < totals.size(); ++total) {
        comparison.totals.push_back({totals[total].name,
                                     {thisYear.sum(total), lastYear.sum(total)},
                                     thisYear.problems(total) + lastYear.problems(total)});
    }
    std::set<QString> codes;
    for (const Year* year : {&thisYear, &lastYear}) {
        for (const auto& [code, unit] : year->units()) {
            codes.insert(code);
        }
    }
    for (const QString& code : codes) {
        comparison.units.push_back(compareUnit(code, thisYear, lastYear, totals.size()));
    }
    return comparison;
}

}  // namespace morvel::compare
