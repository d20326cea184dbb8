// One package on its way into our tables. Whatever speaks against it, whatever the other packages, is an
// Error that gives the reason; what it changes with the others is worked out by an Assessment.
//
//     Delivery delivery(session, intake, path);
//     delivery.unpack();
//     for (const auto& [unit, hold] : delivery.holds()) ...
//     delivery.stage(transaction, unit, table);
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "progs/exchange/intake.h"
#include "progs/exchange/package.h"
#include "progs/exchange/takings.h"
#include "survey/session.h"

namespace morvel::exchange {

// What a receipt of a package does, with the other packages taken with it. The list of a folder, its
// confirmation and the receipt judge alike, so that the list never promises what the receipt does not do.
struct Judgement {
    Units units;          // whose rows stand from it in some table after the receipt
    SharedUnits outside;  // of its tables, that lie outside its area, which are not taken
    // That it holds and brings nothing of: where another package's rows are newer, by when those were made;
    // where its own sender's newer package withdrew it, by when that was made; where the unit has no register
    // row.
    Units older;
    std::map<QDateTime, Units> newerAt;
    std::map<QDateTime, Units> withdrawnLater;
    Units unlisted;
    Units notRegistered;  // of the withdrawn since, those that the register lacks, which no deletion reaches
    // Of its sender's own unit and the units under it, those that it does not hold: those whose rows it
    // removes, and those that another sender's package holds, or whose rows a newer package gave, which stay.
    Units withdrawn;
    Units kept;
    Units refreshed;
    // Of the units in the register under its sender, those that it does not hold and of which nothing else is
    // stored or known, as a deletion of their rows by hand leaves them: no one's to withdraw, they stay.
    Units dataless;
    // Of the units that it withdraws, those whose rows come back from another sender's package, by that
    // sender and year; and those whose rows would come back from a package that an earlier release took and
    // kept no copy of, by its sender and year and when it was made, whose stored rows stay.
    std::map<QString, Units> restored;
    std::map<std::pair<QString, QDateTime>, Units> lost;
    // Of the units it brings, those of which some tables stand from a newer package, by our table's code.
    std::map<QString, Units> newerTables;
    // Of the units that it holds under a code replaced here, the old code by the new one, under which they
    // are judged and taken.
    std::map<QString, QString> recoded;
    Units replaced;  // stored units whose rows it changes

    friend bool operator==(const Judgement&, const Judgement&) = default;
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
// Where a package was made more than five minutes after this machine's clock: the sender's clock, or ours,
// is wrong.
QString clockNote(const Manifest& manifest);

// What the store answers a question, or the failure that it threw, which is then the failure of each package
// that needs it.
template <typename T>
using StoreAnswer = std::variant<T, std::exception_ptr>;

// What unpacking one package asks of the store, as the store answered before the package went to its thread:
// its own copy, which nothing changes while it is unpacked.
class Footing {
public:
    const store::Schema& storedSchema(const survey::TableDef& target) const;
    const QString& userArea() const;

private:
    friend class Grounds;
    std::map<const survey::TableDef*, StoreAnswer<store::Schema>> schemas_;  // of every table it may write
    std::optional<StoreAnswer<QString>> userArea_;
};

// What unpacking packages asks of the store, read on the session's thread, as the store serves one thread
// and packages are unpacked on several. Each answer is what the store said when first asked; so one serves
// the packages of a list, which are read while nothing is written. It is read and added to on the session's
// thread alone: each package takes its footing from it before it is unpacked.
class Grounds {
public:
    explicit Grounds(survey::Session& session) : session_(session) {}

    const QString& year();
    // What unpacking a package of these routes asks for.
    Footing footing(const std::vector<Route>& routes, const Intake& intake);

private:
    template <typename T>
    static StoreAnswer<T> ask(const std::function<T()>& question);

    survey::Session& session_;
    std::optional<StoreAnswer<QString>> year_;
    std::optional<StoreAnswer<QString>> userArea_;
    std::map<const survey::TableDef*, StoreAnswer<store::Schema>> schemas_;
};

class Delivery {
public:
    // Tests what the manifest alone can tell, and takes from `grounds` what unpacking asks of the store,
    // which serves one thread: unpacking and lightening touch neither the session, the store nor the
    // grounds, and packages are unpacked on several threads, each on one.
    Delivery(survey::Session& session, const Intake& intake, const QString& path,
             std::shared_ptr<Grounds> grounds = nullptr);

    const Manifest& manifest() const { return manifest_; }
    // The checksum of its contents, under which it is kept.
    const QString& package() const { return package_; }
    const Intake& intake() const { return intake_; }
    // Of its tables, unpacked: what holding it in memory costs.
    std::uint64_t size() const { return size_; }

    // Reads and tests every table. As the entry form and the workbook import leave them, a unit's rows in a
    // table are its full set, each row once: a package that lacks rows would cut the stored ones. Codes
    // replaced here, as `recodings` have them, are read as the new ones. `tick` is called, on the thread
    // that unpacks, every few hundred kilobytes and every few thousand rows.
    void unpack(const Recodings& recodings, const std::function<void()>& tick = {});
    // How much of it unpack() has unpacked and read, from 0 to 1; from any thread while it runs.
    double unpackedShare() const;
    // Lets go of the tables' rows, which only staging needs, so that a list of many packages can be judged
    // again without holding them all.
    void lighten();

    // What its tables hold, before the rule: its units, outside ones and recoded ones.
    const Judgement& read() const { return read_; }
    bool isTranscription() const;
    // What it holds of each of its units, by their codes here.
    const std::map<QString, Hold>& holds() const;
    // What its complete package speaks for, if it is one taken whole, in the package's codes.
    std::optional<Speech> speech() const;
    // The same in codes of now, as the ledger notes it: none, one, or more where a renumbering here parted
    // its area.
    std::vector<Speech> speeches() const;
    // Its sender's code here.
    QString sender() const;
    Taking taking() const;

    // How the messages name a unit.
    QString unitShown(const QString& unit) const;

    // Its rows of the unit in our table, as we store them.
    std::vector<store::Record> rowsOf(const QString& unit, const survey::TableDef& target) const;
    // Whether it has rows of the unit in that table of ours, also once lightened.
    bool hasRows(const QString& unit, const survey::TableDef& target) const;
    // Whether this bar takes that table of ours out of it.
    bool carries(const survey::TableDef& target) const;
    // The tables of ours that it writes into.
    std::vector<const survey::TableDef*> targets() const;
    // The copies of its sender's superiors that a supervisor register brings; those that we lack go in.
    const Units& superiors() const { return superiors_; }
    // A transcription replaces the whole table; of the copies of its sender's superiors, `superiors` go in.
    void stageWhole(store::Transaction& transaction, const Units& superiors) const;

private:
    // What the package holds for one of our tables: its rows, and the units they belong to.
    struct Parcel {
        const survey::TableDef* target;
        std::optional<store::Table> rows;  // none once lightened
        Units units;
    };

    std::map<QString, Hold> holdsOfUnits() const;
    // Adds to `faults` every code of the route's table that is none.
    void read(const Route& route, QStringList& faults);
    void renameRecoded(const Recodings& recodings);
    bool isWhole() const;
    bool speaksForBranch() const;
    bool isOwnSums() const;
    void setSuperiorsAside();
    QString sendersBranch() const;
    QString codeInPackage(const QString& unit) const;
    void checkArea() const;
    void checkSender() const;
    void requireUnits() const;

    survey::Session& session_;
    Intake intake_;
    std::optional<Package> packageFile_;  // none once lightened
    Manifest manifest_;
    QString package_;
    std::uint64_t size_;
    std::atomic<std::uint64_t> unpacked_ = 0;  // of size_
    std::vector<Route> routes_;
    Footing footing_;
    std::vector<Parcel> parcels_;
    Judgement read_;                    // what its tables hold
    Units superiors_;                   // of a supervisor register, the copies of its sender's superiors
    Units faultyCodes_;                 // named as no code of its table
    std::map<QString, QString> shown_;  // how the messages name each unit, once lightened
    mutable std::optional<std::map<QString, Hold>> holds_;
    Recodings recodings_;  // as the ledger had them when it was read
    QString sender_;       // the code of its sender here, where it was replaced
};

}  // namespace morvel::exchange
