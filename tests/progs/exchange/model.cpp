#include "progs/exchange/model.h"

#include <algorithm>

namespace morvel::exchange::model {
namespace {

// The unit's record in the register, as a table of its own.
constexpr char kRegister[] = "register";

}  // namespace

bool ModelRoot::newerThan(const Unit& unit, const Stamp& stamp) const {
    return std::ranges::any_of(
        unit.tables, [&](const auto& table) { return table.second.stamp && *table.second.stamp >= stamp; });
}

ModelJudgement ModelRoot::judge(const ModelPackage& package, ModelBar bar, const QString& single) const {
    ModelJudgement judgement;
    const Stamp& stamp = package.stamp;
    const bool whole = bar == ModelBar::Whole;
    const bool registers = whole && package.complete;
    std::vector<QString> tables;
    if (!whole) {
        if (!package.complete && package.table != single) {
            judgement.refusal = "不是这个表的文件";
            return judgement;
        }
        tables = {single};
    } else if (package.complete) {
        // The register is one of the unit's tables, whose rows are newer or older as any other's.
        tables = tables_;
        tables.push_back(kRegister);
    } else {
        tables = {package.table};
    }
    // The units that the bar takes from it: of a register, every unit; of a single table, those with rows.
    Codes offered;
    for (const auto& [unit, figures] : package.units) {
        if (registers || figures.contains(tables.front())) {
            offered.insert(unit);
        }
    }

    const auto lastComplete = lastComplete_.find(stamp.sender);
    for (const QString& unit : offered) {
        const auto withdrawal = withdrawals_.find(unit);
        if (withdrawal != withdrawals_.end() && withdrawal->second.sender == stamp.sender &&
            withdrawal->second > stamp) {
            judgement.heldBack.insert(unit);
            continue;
        }
        // The sender's later complete package spoke for every unit under it.
        if (registers && lastComplete != lastComplete_.end() && lastComplete->second > stamp &&
            unit.startsWith(package.branch)) {
            judgement.heldBack.insert(unit);
            continue;
        }
        const auto stored = units_.find(unit);
        if (stored == units_.end() && !registers) {
            judgement.refusal = "没有登记：" + unit;
            judgement.units.clear();
            judgement.heldBack.clear();
            judgement.tables.clear();
            return judgement;
        }
        std::set<QString> brought;
        for (const QString& table : tables) {
            if (stored == units_.end()) {
                brought.insert(table);
                continue;
            }
            const auto rows = stored->second.tables.find(table);
            // The same package again brings what it brought.
            if (rows == stored->second.tables.end() || !rows->second.stamp || *rows->second.stamp <= stamp) {
                brought.insert(table);
            }
        }
        if (brought.empty()) {
            judgement.heldBack.insert(unit);
        } else {
            judgement.units.insert(unit);
            judgement.tables[unit] = brought;
        }
    }

    if (registers) {
        for (const auto& [code, unit] : units_) {
            if (code.startsWith(package.branch) && !package.holds(code) && unit.complete &&
                unit.complete->sender == stamp.sender && !newerThan(unit, stamp)) {
                judgement.withdrawn.insert(code);
                if (unit.replaced) {
                    judgement.reopened[*unit.replaced].insert(code);
                }
            }
        }
    }
    judgement.taken = !judgement.units.empty() || !judgement.withdrawn.empty();
    if (!judgement.taken) {
        judgement.refusal = "没有可接收的数据";
    }
    return judgement;
}

void ModelRoot::take(const ModelPackage& package, const ModelJudgement& judgement, ModelBar bar) {
    const Stamp& stamp = package.stamp;
    const bool registers = bar == ModelBar::Whole && package.complete;
    for (const QString& code : judgement.units) {
        Unit& unit = units_[code];
        const Figures& figures = package.units.at(code);
        for (const QString& table : judgement.tables.at(code)) {
            Rows& rows = unit.tables[table];
            const auto figure = figures.find(table);
            rows.figure = figure == figures.end() ? std::nullopt : std::optional(figure->second);
            rows.stamp = stamp;
        }
        if (registers) {
            if (unit.complete && unit.complete->sender != stamp.sender) {
                unit.replaced = unit.complete->sender;
            }
            unit.complete = stamp;
        }
    }
    for (const QString& code : judgement.withdrawn) {
        units_.erase(code);
        withdrawals_[code] = stamp;
    }
    if (registers) {
        Stamp& last = lastComplete_[stamp.sender];
        last = std::max(last, stamp);
    }
}

void ModelRoot::erase(const QString& code) {
    if (const auto unit = units_.find(code); unit != units_.end()) {
        if (unit->second.complete) {
            lastComplete_.erase(unit->second.complete->sender);
        }
        // The register keeps it.
        unit->second = {};
    }
    if (const auto withdrawal = withdrawals_.find(code); withdrawal != withdrawals_.end()) {
        lastComplete_.erase(withdrawal->second.sender);
        withdrawals_.erase(withdrawal);
    }
}

void ModelRoot::eraseArea(const QString& leadingDigits) {
    Codes codes = registered();
    for (const auto& [code, withdrawal] : withdrawals_) {
        codes.insert(code);
    }
    for (const QString& code : codes) {
        if (code.startsWith(leadingDigits)) {
            erase(code);
        }
    }
}

bool ModelRoot::hasRows(const QString& code, const QString& table) const {
    const auto unit = units_.find(code);
    if (unit == units_.end()) {
        return false;
    }
    const auto rows = unit->second.tables.find(table);
    return rows != unit->second.tables.end() && rows->second.figure;
}

Codes ModelRoot::registered() const {
    Codes codes;
    for (const auto& [code, unit] : units_) {
        codes.insert(code);
    }
    return codes;
}

std::map<QString, Figures> ModelRoot::stored() const {
    std::map<QString, Figures> stored;
    for (const auto& [code, unit] : units_) {
        Figures& figures = stored[code];
        for (const auto& [table, rows] : unit.tables) {
            if (rows.figure) {
                figures[table] = *rows.figure;
            }
        }
    }
    return stored;
}

}  // namespace morvel::exchange::model
