// One package on its way into our tables. Whatever speaks against it is an Error that gives the reason.
//
//     Delivery delivery(session, intake, path);
//     delivery.unpack();
//     const Judgement& judgement = delivery.judge(foresight);
//     delivery.stage(transaction);
//     delivery.foresee(foresight);
#pragma once

#include <optional>

#include "progs/exchange/intake.h"
#include "progs/exchange/ledger.h"
#include "progs/exchange/package.h"
#include "survey/session.h"

namespace morvel::exchange {

// What a receipt of a package does, judged once by what is stored and what the packages before it in the run
// change. The list of a folder, its confirmation and the receipt judge alike, so that the list never promises
// what the receipt refuses.
struct Judgement {
    Units units;    // that it brings
    Units outside;  // of its tables, that lie outside its area, which are not taken
    // Whose data here came from a package made later, or that its sender's own later package no longer
    // held, which are not taken either; of these, the latter by when that package was made.
    Units older;
    std::map<QDateTime, Units> newerAt;  // of the former, by when their newest data here were made
    std::map<QDateTime, Units> withdrawnLater;
    Units unlisted;  // of the latter, those that the register lacks, which no deletion reaches
    // Of its sender's own unit and the units under it, those that it does not hold: those that the sender's
    // earlier package brought, which are deleted, and those that another sender brought last, or whose data a
    // package made after it gave, which stay.
    Units withdrawn;
    Units kept;
    Units refreshed;
    // Of the units in the register under its sender, those that it does not hold and of which nothing else is
    // stored or known, as a deletion of their rows by hand leaves them: no one's to withdraw, they stay.
    Units dataless;
    // Of the withdrawn, those whose data had replaced another sender's, by that sender and year: that
    // sender's package can be taken again.
    std::map<QString, Units> reopened;
    // Of the units it brings, those of which some tables here are newer, which stay, by our table's code.
    std::map<QString, Units> newerTables;
    // Of the units that it holds under a code replaced here, the old code by the new one, under which they
    // are judged and taken.
    std::map<QString, QString> recoded;
};

// "370102001001 370102001002 370102001003": every unit.
QString codesOf(const Units& units);
// As codesOf, naming the old code of a unit that a package holds under a code replaced here:
// "370102003001(原代码370102001001)".
QString codesOf(const Units& units, const Judgement& judgement);
// "2 个单位不在上报单位所辖范围（370102）内，没有接收：370103001001 370103001002"; empty if there are none.
QString outsideNote(const Manifest& manifest, const Units& outside);
// When a package was made, in the clerk's time: "2005-10-08 09:30:00".
QString madeShown(const QDateTime& made);
// "1 个单位已接收过比本文件新的数据，没有接收：370102001001；…", and the units that the sender's later
// package no longer held, by when it was made, with the way back for each; empty if there are none.
QString olderNote(const Manifest& manifest, const Judgement& judgement, const Intake& intake);
// "1 个单位的代码已改，按新代码接收：370102001001改为370102003001", and the tables of units that stay as
// newer; empty if there are none.
QString partNote(const Judgement& judgement);
// Where a package was made after this machine's clock: the sender's clock, or ours, is wrong.
QString clockNote(const Manifest& manifest);

class Delivery {
public:
    // Tests what the manifest alone can tell.
    Delivery(survey::Session& session, const Intake& intake, const QString& path);

    const Manifest& manifest() const { return manifest_; }

    // Reads and tests every table. As the entry form and the workbook import leave them, a unit's rows in a
    // table are its full set, each row once: a package that lacks rows would cut the stored ones.
    void unpack();
    // Lets go of the tables' rows, which only staging needs, so that a list of many packages can be judged
    // again without holding them all.
    void lighten();

    // What taking the package may change, whatever is stored: its units, the units that its sender's earlier
    // packages brought, and its sender.
    Units touched() const;

    // An Error that gives the reason if the package cannot be taken, by what is stored and what `foresight`
    // tells of the packages taken before it in the run. It may be judged again.
    const Judgement& judge(const Foresight& foresight);
    const Judgement& judgement() const { return judgement_; }
    // What taking it changes, for the packages after it in the run.
    void foresee(Foresight& foresight) const;

    // The units that we have stored and that would be replaced.
    Units replaced() const;

    void stage(store::Transaction& transaction) const;

private:
    // What the package holds for one of our tables: its rows, and the units they belong to.
    struct Parcel {
        const survey::TableDef* target;
        std::optional<store::Table> rows;  // none once lightened
        Units units;
    };

    void read(const Route& route);
    void renameRecoded();
    bool isWhole() const;
    bool speaksForBranch() const;
    void leaveOutOurSuperiors();
    const survey::TableDef& unitRegister() const;
    Ledger ledger(const Foresight& foresight) const;
    // The leading digits of its sender's own unit and the units under it, for which alone a package speaks
    // in what it withdraws or keeps, whatever area its manifest names.
    QString sendersBranch() const;
    bool holds(const QString& unit) const;
    bool isOlderThan(const QDateTime& made) const;
    // Of this package, for the packages' order.
    Edition edition() const;
    // The tables that the package would write for `unit`, by our code.
    std::set<QString> tablesOf(const QString& unit) const;
    // The code that the package's rows of `unit` bear.
    QString codeInPackage(const QString& unit) const;
    bool isRegistered(const Foresight& foresight, const store::Table& stored, const QString& unit) const;
    void leaveOutOlder(const Foresight& foresight, const Ledger& ledger,
                       const std::map<QString, Origin>& origins);
    void findWithdrawn(const Foresight& foresight, const Ledger& ledger,
                       const std::map<QString, Origin>& origins);
    void noteChange(const Ledger& ledger, const std::map<QString, Origin>& origins);
    void checkArea() const;
    void checkRegistered(const Foresight& foresight) const;
    void requireUnits() const;
    QString unitShown(const QString& unit) const;
    bool keepsOurs(const survey::TableDef& target, const QString& unit) const;
    void stageParcel(store::Transaction& transaction, const Parcel& parcel) const;

    survey::Session& session_;
    Intake intake_;
    std::optional<Package> package_;  // none once lightened
    Manifest manifest_;
    std::vector<Route> routes_;
    std::vector<Parcel> parcels_;
    Judgement read_;  // what its tables hold, before it is judged
    Judgement judgement_;
    LedgerChange change_;
    Units notHeld_;  // units of the ledger under its sender that a complete package does not hold
    std::map<QString, std::set<QString>> taken_;  // the tables that it brings of each unit, by our code
    std::map<QString, QString> oldCodes_;         // of the units it holds under codes replaced here
    mutable std::optional<Units> stored_;
    Units withdrawnBefore_;             // of its units, those that the packages before it in the run withdraw
    std::map<QString, QString> shown_;  // how the messages name each unit, once lightened
};

}  // namespace morvel::exchange
