// One package on its way into our tables. Whatever speaks against it is an Error that gives the reason.
//
//     Delivery delivery(session, intake, path);
//     delivery.unpack();
//     delivery.checkArea();
//     delivery.stage(transaction);
#pragma once

#include "progs/exchange/intake.h"
#include "progs/exchange/ledger.h"
#include "progs/exchange/package.h"
#include "survey/session.h"

namespace morvel::exchange {

class Delivery {
public:
    // Tests what the manifest alone can tell.
    Delivery(survey::Session& session, const Intake& intake, const QString& path);

    const Manifest& manifest() const { return package_.manifest(); }

    // Reads and tests every table.
    void unpack();

    // The units of the tables read so far, and those of them that lie outside the package's area and so are
    // not taken.
    const Units& units() const { return units_; }
    const Units& outside() const { return outside_; }
    // Units whose data here came from a package made later, and so are not taken.
    const Units& older() const { return older_; }
    // Units that the sender's earlier package held and this one does not.
    Units withdrawn() const;
    // Units of the package's area that it does not hold and that another sender's package brought last, so
    // that it does not withdraw them.
    Units keptForOthers() const;
    // The units that we have stored and that would be replaced.
    Units replaced() const;

    // Leaves out the units of which a newer package was taken before, by the rows that are stored now.
    void leaveOutOlder();
    // Whether any unit that the package speaks for is left: a sender's copy of its superiors' records is
    // not enough.
    bool bringsAny() const;

    // The conditions of an ordinary receive.
    void checkArea() const;
    void checkRegistered() const;

    void stage(store::Transaction& transaction) const;

private:
    // What the package holds for one of our tables: its rows, and the units they belong to.
    struct Parcel {
        const survey::TableDef* target;
        store::Table rows;
        Units units;
    };

    void read(const Route& route);
    bool isWhole() const;
    const survey::TableDef& unitRegister() const;
    Ledger ledger() const;
    bool holds(const QString& unit) const { return units_.contains(unit) || older_.contains(unit); }
    bool isOlderThan(const Origin& origin) const;
    QString unitShown(const QString& unit) const;
    bool keepsOurs(const survey::TableDef& target, const QString& unit) const;
    void stageParcel(store::Transaction& transaction, const Parcel& parcel) const;

    survey::Session& session_;
    Intake intake_;
    Package package_;
    std::vector<Route> routes_;
    std::vector<Parcel> parcels_;
    Units units_;
    Units outside_;
    Units older_;
};

}  // namespace morvel::exchange
