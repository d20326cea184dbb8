// The table `senders` that the earlier releases kept in the place of `takings`: from which sender each unit
// came, when the package that each of its tables came from was made and by whom, and who withdrew it and
// when. It is only read, once, into `takings`.
#pragma once

#include <QDateTime>
#include <QString>
#include <map>

#include "store/store.h"
#include "survey/table_def.h"

namespace morvel::exchange {

// When the package that some rows came from was made, and by whom.
struct Edition {
    QDateTime made;
    QString source;  // a sender's code and the survey year; empty where the release before noted the time

    bool isValid() const { return made.isValid(); }
    bool operator==(const Edition&) const = default;
};

// What the earlier ledger remembers of one unit. A source is a sender's code and the survey year.
struct Origin {
    QString source;  // of the last complete package that brought its data; empty if none did
    Edition data;    // of the package that most of its tables came from; invalid if none
    std::map<QString, Edition> tables;  // of each table whose rows came from another package, by our code
    QString withdrawer;   // whose complete package last spoke of it without holding it; empty if none did
    QDateTime withdrawn;  // when that package was made
};

class EarlierLedger {
public:
    EarlierLedger(store::Store& store, const survey::TableDef& unitRegister);

    // Of the units of the register, by code.
    std::map<QString, Origin> origins() const;
    // When each sender's last complete package was made, by source.
    std::map<QString, QDateTime> lastComplete() const;
    // The codes that replaced codes of the register, by the old code.
    std::map<QString, QString> recodings() const;

private:
    store::Store& store_;
    QString prefix_;
};

}  // namespace morvel::exchange
