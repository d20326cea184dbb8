#include "progs/exchange/model.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>

namespace morvel::exchange::model {
namespace {

struct Rule {
    const ModelFamily& family;
    const std::vector<ModelTaking>& takings;

    // Where the package has the unit's rows in some table, or says that it has none.
    static bool holds(const ModelTaking& taking, const QString& unit, const QString& table) {
        const ModelPackage& package = *taking.package;
        if (taking.bar == ModelBar::Single && table != taking.single) {
            return false;
        }
        // Taken whole, a complete package holds each of its units in every table of the family.
        if (taking.bar != ModelBar::Single && package.complete) {
            return package.hasUnit(unit);
        }
        const auto rows = package.rows.find(table);
        return rows != package.rows.end() && rows->second.contains(unit);
    }

    static bool speaksFor(const ModelTaking& taking, const QString& unit) {
        return taking.bar != ModelBar::Single && taking.package->complete &&
               (taking.speaks ? taking.speaks(unit) : unit.startsWith(taking.package->under));
    }

    // Its sender's newest package that speaks for the unit is newer than it and does not hold the unit.
    // A package taken again (the same file) is taken in the run that first took it.
    static int firstRun(const ModelPackage* package, const std::vector<const ModelTaking*>& counted) {
        int first = std::numeric_limits<int>::max();
        for (const ModelTaking* other : counted) {
            if (other->package->name == package->name) {
                first = std::min(first, other->run);
            }
        }
        return first;
    }

    static bool withdrawn(const ModelTaking& taking, const QString& unit,
                          const std::vector<const ModelTaking*>& counted) {
        // The clerk's choice waives what was withdrawn before it; a package of a later receipt still counts.
        const bool waived = taking.bar == ModelBar::Unconditional;
        const ModelTaking* newest = nullptr;
        for (const ModelTaking* other : counted) {
            if (waived && firstRun(other->package, counted) <= taking.run) {
                continue;
            }
            if (other->package->stamp.sender == taking.package->stamp.sender && speaksFor(*other, unit) &&
                (!newest || newest->package->stamp < other->package->stamp)) {
                newest = other;
            }
        }
        // A package taken more than once holds what it held in any of them: read after a renumbering here,
        // its codes may name other units than before.
        return newest && taking.package->stamp < newest->package->stamp &&
               std::ranges::none_of(counted, [&](const ModelTaking* other) {
                   return other->package->name == newest->package->name && other->package->hasUnit(unit);
               });
    }

    // The unit's rows in every table, from the takings that count for it, over what stood.
    void unit(const QString& code, std::size_t since, const Outcome& base, Outcome& after) const {
        std::vector<const ModelTaking*> counted;
        for (std::size_t index = since; index < takings.size(); ++index) {
            counted.push_back(&takings[index]);
        }
        std::set<QString> held;          // tables in which some taking holds it
        bool unconditionalHeld = false;  // in those, by the unconditional receive and not withdrawn
        for (const QString& table : family.tables) {
            const ModelTaking* newest = nullptr;
            for (const ModelTaking* taking : counted) {
                if (!holds(*taking, code, table)) {
                    continue;
                }
                held.insert(table);
                const bool standing = !withdrawn(*taking, code, counted);
                unconditionalHeld = unconditionalHeld || (standing && taking->bar == ModelBar::Unconditional);
                if (standing && (!newest || newest->package->stamp < taking->package->stamp)) {
                    newest = taking;
                }
            }
            if (!held.contains(table)) {
                // Rows that no package holds stay as they are.
                if (const auto rows = base.rows.find(table);
                    rows != base.rows.end() && rows->second.contains(code)) {
                    after.rows[table][code] = rows->second.at(code);
                    if (const auto source = base.source.find(table);
                        source != base.source.end() && source->second.contains(code)) {
                        after.source[table][code] = source->second.at(code);
                    }
                }
                continue;
            }
            if (!newest) {
                continue;  // withdrawn from every one
            }
            const auto rows = newest->package->rows.find(table);
            if (rows != newest->package->rows.end() && rows->second.contains(code)) {
                after.rows[table][code] = rows->second.at(code);
                after.source[table][code] = newest->package->name;
            }
        }
        // A supervisor register's copy of its sender's superior, where the receiver lacks it and no package
        // holds it.
        const QString& unitRegister = family.unitRegister;
        if (!held.contains(unitRegister) && !after.rows[unitRegister].contains(code)) {
            const ModelPackage* newest = nullptr;
            for (const ModelTaking* taking : counted) {
                const ModelPackage& package = *taking->package;
                const auto copies = package.superiors.find(unitRegister);
                const bool takesRegister = taking->bar != ModelBar::Single || taking->single == unitRegister;
                if (takesRegister && copies != package.superiors.end() && copies->second.contains(code) &&
                    (!newest || newest->stamp < package.stamp)) {
                    newest = &package;
                }
            }
            if (newest) {
                after.rows[unitRegister][code] = newest->superiors.at(unitRegister).at(code);
                after.source[unitRegister][code] = newest->name;
            }
        }
        // A unit's tables stand only where its register row stands.
        if (!after.rows[unitRegister].contains(code) && !unconditionalHeld) {
            for (const QString& table : held) {
                after.rows[table].erase(code);
                after.source[table].erase(code);
            }
        }
    }

    Outcome apply(const Outcome& base, const std::map<QString, std::size_t>& since) const {
        Codes units;
        for (const auto& [table, rows] : base.rows) {
            for (const auto& [unit, each] : rows) {
                units.insert(unit);
            }
        }
        for (const ModelTaking& taking : takings) {
            for (const Root* root : {&taking.package->rows, &taking.package->superiors}) {
                for (const auto& [table, rows] : *root) {
                    for (const auto& [unit, each] : rows) {
                        units.insert(unit);
                    }
                }
            }
        }
        Outcome after;
        for (const QString& code : units) {
            const auto from = since.find(code);
            unit(code, from == since.end() ? 0 : from->second, base, after);
        }
        std::erase_if(after.rows, [](const auto& table) { return table.second.empty(); });
        std::erase_if(after.source, [](const auto& table) { return table.second.empty(); });
        return after;
    }
};

bool reaches(const ModelDeletion& deletion, const QString& unit) {
    if (deletion.reaches) {
        return deletion.reaches(unit);
    }
    return deletion.reach == ModelDeletion::Reach::Area ? unit.startsWith(deletion.code)
                                                        : unit == deletion.code;
}

// The rows of a unit under its code of the end: their first field that holds the old one.
Rows withCode(Rows rows, const QString& old, const QString& now) {
    for (QString& row : rows) {
        QStringList fields = row.split('|');
        if (const qsizetype field = fields.indexOf(old); field >= 0) {
            fields[field] = now;
            row = fields.join('|');
        }
    }
    return rows;
}

// The events in the codes of the end, without the renumberings: each package as read at its place, with
// what it names moved on by every later renumbering, and every code that was there moved on from its
// place.
class Renumbered {
public:
    explicit Renumbered(const std::vector<ModelEvent>& events) : events_(events) {
        for (std::size_t at = 0; at < events.size(); ++at) {
            if (const auto* taking = std::get_if<ModelTaking>(&events[at])) {
                ModelTaking read = *taking;
                read.package = &packages_.emplace_back(readAt(*taking->package, at));
                const QString under = taking->package->under;
                const qint64 made = taking->package->stamp.made;
                read.speaks = [this, under, made](const QString& unit) { return speaks(under, made, unit); };
                renumbered_.push_back(read);
            } else if (const auto* deletion = std::get_if<ModelDeletion>(&events[at])) {
                ModelDeletion reached = *deletion;
                reached.reaches = [this, at, deletion = *deletion](const QString& unit) {
                    const std::optional<QString> then = codeAt(unit, at);
                    return then &&
                           (deletion.reach == ModelDeletion::Reach::Area ? then->startsWith(deletion.code)
                                                                         : *then == deletion.code);
                };
                renumbered_.push_back(reached);
            } else if (const auto* typing = std::get_if<ModelTyping>(&events[at])) {
                ModelTyping moved{movedOn(typing->unit, at + 1), {}};
                for (const auto& [table, rows] : typing->rows) {
                    moved.rows[table] = withCode(rows, typing->unit, moved.unit);
                }
                renumbered_.push_back(moved);
            }
        }
    }

    const std::vector<ModelEvent>& events() const { return renumbered_; }

    // A code of the root at the start, at the end.
    QString ofStart(const QString& code) const { return movedOn(code, 0); }

private:
    // `code` through the renumberings from `start` on.
    QString movedOn(QString code, std::size_t start) const {
        for (std::size_t at = start; at < events_.size(); ++at) {
            if (const auto* renumbering = std::get_if<ModelRenumbering>(&events_[at]);
                renumbering && code.startsWith(renumbering->from)) {
                code = renumbering->to + code.mid(renumbering->from.size());
            }
        }
        return code;
    }

    // The code that a unit of the end had at `at`, where it was there: the renumberings after it undone.
    std::optional<QString> codeAt(QString unit, std::size_t at) const {
        for (std::size_t after = events_.size(); after-- > at + 1;) {
            if (const auto* renumbering = std::get_if<ModelRenumbering>(&events_[after])) {
                if (unit.startsWith(renumbering->to)) {
                    unit = renumbering->from + unit.mid(renumbering->to.size());
                }
            } else if (const auto* typing = std::get_if<ModelTyping>(&events_[after]);
                       typing && typing->unit == unit) {
                return std::nullopt;
            }
        }
        return unit;
    }

    // A code in a package made at `made` and read at `at`: every renumbering done after it was made. None
    // where a renumbering after `at` moved another unit onto it, which takes its place.
    std::optional<QString> readCode(QString code, qint64 made, std::size_t at) const {
        for (std::size_t step = 0; step < events_.size(); ++step) {
            if (const auto* renumbering = std::get_if<ModelRenumbering>(&events_[step]);
                renumbering && renumbering->when > made) {
                if (code.startsWith(renumbering->from)) {
                    code = renumbering->to + code.mid(renumbering->from.size());
                } else if (step > at && code.startsWith(renumbering->to)) {
                    return std::nullopt;
                }
            }
        }
        return code;
    }

    ModelPackage readAt(const ModelPackage& package, std::size_t at) const {
        ModelPackage read = package;
        const qint64 made = package.stamp.made;
        read.stamp.sender = readCode(package.stamp.sender, made, at).value_or(package.stamp.sender);
        for (auto [from, to] :
             {std::pair{&package.rows, &read.rows}, std::pair{&package.superiors, &read.superiors}}) {
            to->clear();
            for (const auto& [table, units] : *from) {
                for (const auto& [unit, rows] : units) {
                    if (const std::optional<QString> now = readCode(unit, made, at)) {
                        (*to)[table][*now] = withCode(rows, unit, *now);
                    }
                }
            }
        }
        return read;
    }

    // Whether some code that begins with `under`, in a package made at `made`, is `unit` at the end: the
    // codes of before that became it through the renumberings done after the package was made.
    bool speaks(const QString& under, qint64 made, const QString& unit) const {
        std::set<QString> codes{unit};
        for (std::size_t before = events_.size(); before-- > 0;) {
            if (const auto* renumbering = std::get_if<ModelRenumbering>(&events_[before]);
                renumbering && renumbering->when > made) {
                std::set<QString> earlier;
                for (const QString& code : codes) {
                    if (!code.startsWith(renumbering->from)) {
                        earlier.insert(code);
                    }
                    if (code.startsWith(renumbering->to)) {
                        earlier.insert(renumbering->from + code.mid(renumbering->to.size()));
                    }
                }
                codes = std::move(earlier);
            }
        }
        return std::ranges::any_of(codes, [&](const QString& code) { return code.startsWith(under); });
    }

    const std::vector<ModelEvent>& events_;
    std::deque<ModelPackage> packages_;
    std::vector<ModelEvent> renumbered_;
};

}  // namespace

bool ModelPackage::hasUnit(const QString& unit) const {
    return std::ranges::any_of(rows, [&](const auto& table) { return table.second.contains(unit); });
}

bool Outcome::hasRows(const QString& unit) const {
    return std::ranges::any_of(rows, [&](const auto& table) { return table.second.contains(unit); });
}

Outcome rootAfter(const ModelFamily& family, const Root& start, const std::vector<ModelEvent>& given) {
    const Renumbered renumbered(given);
    const std::vector<ModelEvent>& events = renumbered.events();
    Root before;
    for (const auto& [table, units] : start) {
        for (const auto& [unit, rows] : units) {
            before[table][renumbered.ofStart(unit)] = withCode(rows, unit, renumbered.ofStart(unit));
        }
    }
    std::vector<ModelTaking> takings;
    const Rule rule{family, takings};
    Outcome base{before, {}};
    // Unit → the first taking that counts for it.
    std::map<QString, std::size_t> since;
    for (const ModelEvent& event : events) {
        if (const auto* taking = std::get_if<ModelTaking>(&event)) {
            takings.push_back(*taking);
            continue;
        }
        if (const auto* typing = std::get_if<ModelTyping>(&event)) {
            // No package held the code that it registers.
            for (const auto& [table, rows] : typing->rows) {
                base.rows[table][typing->unit] = rows;
                base.source[table].erase(typing->unit);
            }
            continue;
        }
        const ModelDeletion& deletion = std::get<ModelDeletion>(event);
        const Outcome now = rule.apply(base, since);
        Codes units;
        for (const Outcome* root : {static_cast<const Outcome*>(&base), &now}) {
            for (const auto& [table, rows] : root->rows) {
                for (const auto& [unit, each] : rows) {
                    units.insert(unit);
                }
            }
        }
        // It reaches the units of its code or area that come later too: what was known of them is forgotten.
        for (const ModelEvent& each : events) {
            if (const auto* later = std::get_if<ModelTaking>(&each)) {
                for (const auto& [table, rows] : later->package->rows) {
                    for (const auto& [unit, rowsOfUnit] : rows) {
                        units.insert(unit);
                    }
                }
            }
        }
        for (const QString& unit : units) {
            if (!reaches(deletion, unit)) {
                continue;
            }
            // What stands now stands for the root before the takings that come after; the deletion took away
            // its tables, and its register row unless it deleted the tables alone.
            for (const QString& table : family.tables) {
                base.rows[table].erase(unit);
                base.source[table].erase(unit);
                const bool kept =
                    deletion.reach == ModelDeletion::Reach::Tables && table == family.unitRegister;
                if (kept && now.rows.contains(table) && now.rows.at(table).contains(unit)) {
                    base.rows[table][unit] = now.rows.at(table).at(unit);
                    if (now.source.contains(table) && now.source.at(table).contains(unit)) {
                        base.source[table][unit] = now.source.at(table).at(unit);
                    }
                }
            }
            since[unit] = takings.size();
        }
    }
    return rule.apply(base, since);
}

}  // namespace morvel::exchange::model
