// One run of a summing program over one table or many. All that it writes is one transaction, so a run that
// fails leaves every target as it was. A missing table costs one line and the target that needs it.
//
//     Run run(session, 1);
//     run.attempt(target, [&] { copy(run.open(source), run.rewrite(target)); });
//     run.commit();
#pragma once

#include <functional>
#include <optional>

#include "store/transaction.h"
#include "survey/area_code.h"

namespace morvel::survey {
class Session;
struct TableDef;
}  // namespace morvel::survey

namespace morvel::sum {

// What heads each row of a unit.
struct Stamp {
    QString code;
    QString name;
    QString attributes;
};

// A row's code and name, as the row catalogue has them.
struct RowName {
    QString code;
    QString name;
};
using RowNames = std::vector<RowName>;  // one for each row; empty where the catalogue has none

// Empty for an empty table.
QString firstCode(const store::Table& table, const QString& field);

class Run {
public:
    Run(survey::Session& session, std::size_t targets);

    // A whole run for one target.
    static void once(survey::Session& session, const survey::TableDef& target,
                     const std::function<void(Run&)>& work);

    survey::Session& session() { return session_; }

    // Runs the work for one target, which is given up at the first table that it misses. So it must open or
    // need() all its tables before it writes.
    void attempt(const survey::TableDef& target, const std::function<void()>& work);
    void need(const survey::TableDef& table);
    store::Table open(const survey::TableDef& table);
    RowNames rowNames(const survey::TableDef& table);
    store::TableEdit& edit(const survey::TableDef& table);
    store::TableEdit& rewrite(const survey::TableDef& table);

    void say(const QString& line);
    // For the run's notes beside its targets.
    store::Transaction& transaction() { return transaction_; }
    // How far the work for the target in hand is: `done` of `total`, for every few thousand records.
    void reportWithin(std::size_t done, std::size_t total) const;
    // Reports the table in hand while it writes, as the last part of the last target.
    void commit();

    // The name of the level at which the user sums.
    QString ownLevelName();
    // The supervisor record of the user's unit around `code`, which is empty where the source had none. If
    // there is no such record, a line says why.
    std::optional<store::RecordView> ownRecord(const QString& code, const QString& noDataLine);
    Stamp ownUnit(const QString& code, const QString& noDataLine);

    // An area that the supervisor register lacks gets no name, and one line in the message list of the run,
    // whichever of its programs meets it first.
    std::optional<store::RecordView> areaRecord(const QString& area);
    Stamp areaUnit(const QString& area);

private:
    store::Table open(const QString& path);
    void need(const QString& path);
    // `within` the target in hand, from 0 to 1.
    void report(const QString& table, double within) const;
    std::optional<survey::Level> ownLevel();
    std::optional<store::RecordView> supervisor(const QString& code);

    survey::Session& session_;
    store::Transaction transaction_;
    std::size_t targets_;
    std::size_t attempted_ = 0;
    QString attempting_;
    std::optional<store::Table> supervisors_;
};

}  // namespace morvel::sum
