// One package on its way into our tables. Whatever speaks against it is an Error that gives the reason.
//
//     Delivery delivery(session, intake, path);
//     delivery.unpack();
//     const Judgement& judgement = delivery.judge(Delivery::Moment::InTheRun);
//     delivery.stage(transaction);
#pragma once

#include "progs/exchange/intake.h"
#include "progs/exchange/ledger.h"
#include "progs/exchange/package.h"
#include "survey/session.h"

namespace morvel::exchange {

// What a receipt of a package does, judged once by what is stored when it is judged. The list of a folder
// and the receipt judge alike, so that the list never promises what the receipt refuses.
struct Judgement {
    Units units;    // that it brings
    Units outside;  // of its tables, that lie outside its area, which are not taken
    Units older;    // whose data here came from a package made later, which are not taken either
    // Of its sender's own unit and the units under it, those that it does not hold: those that the sender's
    // earlier package held, which are deleted, and those that another sender brought last, which stay.
    Units withdrawn;
    Units kept;
};

// "370102001001 370102001002 370102001003": every unit.
QString codesOf(const Units& units);
// "2 个单位不在上报单位所辖范围（370102）内，没有接收：370103001001 370103001002"; empty if there are none.
QString outsideNote(const Manifest& manifest, const Units& outside);
// "1 个单位已接收过比本文件新的数据，没有接收：370102001001；…", with the way back; empty if there are none.
QString olderNote(const Units& older);

// As the entry form and the workbook import leave them, a unit's rows in a table are its full set, each row
// once: a package that lacks rows would cut the stored ones. An Error that names the first unit that is not
// so: "gxj99 中学校(370102001001)缺少编号 03、05 的行", "gxj2 中学校(370102001001)的编号 02 重复".
void requireWholeUnits(const store::Table& rows, const survey::TableDef& table);

class Delivery {
public:
    // Before the run the list cannot tell whether a unit will be registered: another package of the run may
    // register it. A single-table bar takes no register, so there nothing of the run registers a unit.
    enum class Moment { BeforeTheRun, InTheRun };

    // Tests what the manifest alone can tell.
    Delivery(survey::Session& session, const Intake& intake, const QString& path);

    const Manifest& manifest() const { return package_.manifest(); }

    // Reads and tests every table.
    void unpack();

    // What taking the package may change, whatever is stored: its units, the units that its sender's earlier
    // packages brought, and its sender.
    Units touched() const;

    // An Error that gives the reason if the package cannot be taken, by what is stored now.
    const Judgement& judge(Moment moment);
    const Judgement& judgement() const { return judgement_; }

    // The units that we have stored and that would be replaced.
    Units replaced() const;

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
    // The leading digits of its sender's own unit and the units under it, for which alone a package speaks
    // in what it withdraws or keeps, whatever area its manifest names.
    QString sendersBranch() const;
    bool holds(const QString& unit) const;
    bool isOlderThan(const Origin& origin) const;
    void leaveOutOlder(const Ledger& ledger, const std::map<QString, Origin>& origins);
    void findWithdrawn(const Ledger& ledger, const std::map<QString, Origin>& origins);
    void checkArea() const;
    void checkRegistered() const;
    void requireUnits() const;
    QString unitShown(const QString& unit) const;
    bool keepsOurs(const survey::TableDef& target, const QString& unit) const;
    void stageParcel(store::Transaction& transaction, const Parcel& parcel) const;

    survey::Session& session_;
    Intake intake_;
    Package package_;
    std::vector<Route> routes_;
    std::vector<Parcel> parcels_;
    Judgement judgement_;
};

}  // namespace morvel::exchange
