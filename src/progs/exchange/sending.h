// What one report-up sends, gathered so that the user can see it before it is written. Gathering is an Error
// if there is nothing fit to send, or if a unit's rows are not its table's full set, each once. Sending
// changes none of the sender's tables.
//
//     const Sending sending = Sending::whole(session, kind, Family::School);
//     const QString file = sending.write(session.root().path("上报"));
#pragma once

#include <set>

#include "progs/exchange/manifest.h"
#include "survey/session.h"

namespace morvel::exchange {

class Sending {
public:
    // The school, county or comprehensive tables of a kind, with their register.
    static Sending whole(survey::Session& session, const survey::Kind& kind, survey::Family family);
    static Sending single(survey::Session& session, const survey::TableDef& table);
    // The transcriptions of the school or the comprehensive tables.
    static Sending transcriptions(survey::Session& session, const survey::Kind& kind, survey::Family family);
    // The five other-personnel tables, with the supervisor records of their units.
    static Sending otherPersonnel(survey::Session& session);
    // The comprehensive tables as county tables of the unit that they are stamped with.
    static Sending converted(survey::Session& session, const survey::Kind& kind);

    const Manifest& manifest() const { return manifest_; }
    // How many units of the tables lie outside the user's area, and so are not sent.
    int leftOut() const { return static_cast<int>(leftOut_.size()); }
    // "pxj_370102000000_2005.zip"
    QString fileName() const;

    // The whole file appears in `folder`, in place of an earlier one of its name, or nothing does.
    QString write(const QString& folder) const;

private:
    using Rows = std::vector<store::RecordList>;

    Sending(survey::Session& session, const QString& name);

    QString writeTo(const QString& folder) const;

    void add(const survey::TableDef& table, Rows rows);
    store::RecordList inArea(const survey::TableDef& table, const store::RecordList& rows);
    void addStored(const survey::TableList& tables);
    // The first code of the data, of those in `area` where it is given.
    QString firstCode(const QString& area = {}) const;
    // The root's own unit where it tells it and holds some of the data's units; else, as packages were
    // signed before, the first code of the data.
    QString ownOrFirstCode(const survey::Kind* kind) const;
    // Whether some unit of the data lies under `unit`, which may then send them.
    bool holdsAnyUnder(const QString& unit) const;
    // Tests that there is something to send, and works out the sender: the unit at the user's level in which
    // `code` lies.
    void sign(const QString& code);
    void signAs(const QString& sender);
    void refuseBrokenUnits(const QString& heading, const QString& advice) const;

    survey::Session* session_;
    QString name_;
    Manifest manifest_;
    std::vector<Rows> rows_;  // for each table of the manifest
    std::set<QString> leftOut_;
    QStringList broken_;  // a line for each unit whose rows are not its table's full set, each once
};

}  // namespace morvel::exchange
