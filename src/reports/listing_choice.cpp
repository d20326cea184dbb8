/*
 * Keeps the choice as two session settings, whose names load and save build the same way.
 */
#include "reports/listing_choice.h"

#include "survey/session.h"

namespace morvel::reports {
namespace {

QString settingOf(const survey::TableDef& listing, const QString& what) {
    // The code loses as many characters at its end as the number has, so tables that differ only
    // there share one choice.
    return listing.code.chopped(listing.number.size()) + "." + what;
}

}  // namespace

ListingChoice ListingChoice::load(survey::Session& session, const survey::TableDef& listing) {
    return {session.setting(settingOf(listing, "row")),
            session.setting(settingOf(listing, "zeroRows")) != "0"};
}

void ListingChoice::save(survey::Session& session, const survey::TableDef& listing) const {
    session.setSetting(settingOf(listing, "row"), rowCode);
    session.setSetting(settingOf(listing, "zeroRows"), zeroRows ? "1" : "0");
}

}  // namespace morvel::reports
