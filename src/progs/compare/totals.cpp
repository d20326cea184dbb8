/*
 * Reads the totals of a kind from its TOML file and keeps their warning values in one session
 * setting. That setting is a single text, with the values parted by spaces and matched to the
 * totals by position alone, so reordering the totals in the file shifts the values entered for
 * them.
 */
#include "progs/compare/totals.h"

#include "survey/built_in.h"
#include "survey/session.h"

namespace morvel::compare {
namespace {

constexpr Decimal kUsualWarningValue = 20;
constexpr char kUnwatched[] = "-";

QString fileOf(const survey::Kind& kind) {
    return "data/" + kind.folder + "/totals.toml";
}

QString settingOf(const survey::Kind& kind) {
    return "flag2" + kind.letter;
}

}  // namespace

bool hasTotals(const survey::Kind& kind) {
    return survey::isBuiltIn(fileOf(kind));
}

std::vector<Total> totalsOf(const survey::Kind& kind) {
    using namespace survey;
    const toml::table file = readToml(fileOf(kind));
    std::vector<Total> totals;
    for (const toml::node& entry : arrayOf(required(file, "totals"))) {
        const toml::table& keys = tableOf(entry);
        allowKeys(keys, {"name", "school", "county"});
        const toml::node* school = keys.get("school");
        totals.push_back({textOf(required(keys, "name")), school ? figureOf(*school) : Figure(),
                          figureOf(required(keys, "county"))});
    }
    return totals;
}

WarningValues warningValues(survey::Session& session, const survey::Kind& kind) {
    WarningValues values;
    for (const QString& text : session.setting(settingOf(kind)).split(' ', Qt::SkipEmptyParts)) {
        // Text that does not parse as a number gives an empty value, the same as the mark for an
        // unwatched total.
        values.push_back(text == kUnwatched ? std::nullopt : Decimal::parse(text));
    }
    // For four totals, a setting of "10 -" becomes 10, unwatched, 20, 20. Values beyond the number
    // of totals are dropped.
    values.resize(totalsOf(kind).size(), kUsualWarningValue);
    return values;
}

void setWarningValues(survey::Session& session, const survey::Kind& kind, const WarningValues& values) {
    QStringList texts;
    for (const std::optional<Decimal>& value : values) {
        texts << (value ? value->toString() : kUnwatched);
    }
    session.setSetting(settingOf(kind), texts.join(' '));
}

}  // namespace morvel::compare
