// What taking a set of packages does to the root, worked out unit by unit by the rule of docs/exchange.md
// from what was taken before and the set itself, never from their order; and what each package of it does,
// for its line. The list judges with it what the ticks would do, and the receipt stages with it what it does.
//
//     Assessment assessment(session, intake);
//     assessment.judge({&first, &second}, {true, true});
//     const Judgement& first = assessment.judgement(0);
//     assessment.stage(transaction);
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "progs/exchange/delivery.h"
#include "progs/exchange/verdict.h"
#include "store/error.h"

namespace morvel::exchange {

// The packages, by their place, that hold each unit.
using HeldBy = std::map<QString, std::vector<std::size_t>>;
// A package's units, and the units that its speech may withdraw: those under it that the ledger knows or
// that a package of `heldBy` holds.
Units touchedBy(const Delivery& package, const Takings& takings, const HeldBy& heldBy);

// Staging failed for what one package brought.
class PackageFailure : public Error {
public:
    PackageFailure(std::size_t delivery, const QString& message) : Error(message), delivery(delivery) {}

    std::size_t delivery;
};

class Assessment {
public:
    Assessment(survey::Session& session, const Intake& intake);
    // With what is known of the packages taken before, as a receipt's commits leave it.
    Assessment(survey::Session& session, const Intake& intake, const Takings& takings);

    const Takings& takings() const { return takings_; }

    // Opens now all that judging reads of the store, so that the commits that follow do not show in what it
    // judges: a receipt judges the whole run as the store was before it.
    void readStoreNow();
    // Takes as lacked the copies of superiors that `run` lacked, as it read the store: each commit of a
    // receipt brings the newest copy of the run, whatever an earlier commit of it brought.
    void lackAsIn(const Assessment& run);
    // Where judging reports its progress, by units done of the total; the session's gauge by default.
    void reportTo(std::function<void(std::size_t done, std::size_t total)> report) {
        report_ = std::move(report);
    }

    // `taken`: the packages that are taken; each of the others is judged as if it were taken too. A package
    // of transcriptions is judged by itself.
    void judge(const std::vector<const Delivery*>& deliveries, const std::vector<bool>& taken);
    const Judgement& judgement(std::size_t delivery) const { return judgements_[delivery]; }

    // Writes what the packages taken change: each unit's tables whose standing rows change, and what is known
    // of the packages, and keeps a copy of each (`paths`: where each lies). A PackageFailure names the one
    // whose rows or copy could not be staged.
    void stage(store::Transaction& transaction, const std::vector<QString>& paths);

private:
    struct Unit {
        Verdict before;
        Verdict after;  // with the packages taken
    };

    void addHold(std::vector<Hold>& holds, Hold hold) const;
    std::size_t newestCarrier(const QString& unit, std::size_t delivery) const;
    // With the packages of `with`, by their place.
    UnitEvidence evidenceOf(const QString& unit, const std::vector<bool>& with) const;
    Verdict verdictOf(const QString& unit, const std::vector<bool>& with) const;
    Units touchedBy(std::size_t delivery) const;
    // As it is stored, opened when first needed.
    const store::Table& unitRegister() const;
    bool isRegistered(const QString& unit) const;
    // Of the copies of its sender's superiors that the package brings, those that we lack.
    Units superiorsLacked(const Delivery& delivery) const;
    // The stored table, as first opened; none if there is no such table.
    const store::Table* stored(const QString& code) const;
    bool storedBeyond(const QString& unit, const Verdict& verdict) const;
    void attribute(std::size_t delivery, const QString& unit, const Verdict& before, const Verdict& after);
    void findDataless(std::size_t delivery);
    std::vector<store::Record> rowsOf(const Taking& taking, const std::vector<Hold>& earlier,
                                      const QString& unit, const survey::TableDef& table);

    survey::Session& session_;
    Intake intake_;
    Takings takings_;
    FamilyTables family_;
    mutable std::optional<store::Table> register_;
    mutable std::map<QString, std::optional<store::Table>> stored_;  // opened when first needed
    std::function<void(std::size_t, std::size_t)> report_;
    std::optional<store::Table>
        supervisors_;  // by which copies of superiors are lacked, if not as stored now
    std::vector<const Delivery*> deliveries_;
    std::vector<bool> chosen_;
    std::vector<bool> taken_;  // of the chosen, those of units
    HeldBy heldBy_;
    std::vector<std::pair<std::size_t, Speech>> speeches_;
    std::map<QString, std::vector<std::size_t>> superiors_;  // the packages that bring a copy that we lack
    std::set<QString> inRun_;                                // the packages taken
    Units touched_;                                          // by the packages taken
    std::vector<Judgement> judgements_;
    std::map<QString, std::unique_ptr<Delivery>> restoring_;  // kept packages whose rows come back
};

}  // namespace morvel::exchange
