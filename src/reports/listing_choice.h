// The rows that a listing prints, as the user has chosen them.
#pragma once

#include <QString>

namespace morvel::survey {
class Session;
struct TableDef;
}  // namespace morvel::survey

namespace morvel::reports {

// Which rows of a transcription table are printed. It is kept for each kind, and apart for the
// transcriptions of its school tables, of its comprehensive tables and of the other personnel.
struct ListingChoice {
    QString rowCode;  // empty for all rows
    bool zeroRows = true;

    // `listing` is any transcription table of the set in question.
    static ListingChoice load(survey::Session& session, const survey::TableDef& listing);
    void save(survey::Session& session, const survey::TableDef& listing) const;
};

}  // namespace morvel::reports
