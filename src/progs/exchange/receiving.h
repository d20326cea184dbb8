// Taking in the packages of a folder. Each is taken wholly or not at all, whatever becomes of the others.
//
//     const Intake intake = Intake::whole(kind, Family::School);
//     const std::vector<Offer> offers = listOffers(session, intake, session.root().path("接收"));
//     const Tally tally = receive(session, intake, offers);
#pragma once

#include <optional>

#include "progs/exchange/intake.h"
#include "progs/exchange/ledger.h"
#include "survey/session.h"

namespace morvel::exchange {

// A file in an exchange folder.
struct PackageFile {
    QString name() const { return path.section('/', -1); }

    QString path;
    std::optional<Manifest> manifest;  // none if it cannot be read
    QString refusal;                   // why it cannot be read, or not be taken
};

// A package as a receiving bar offers it: what taking it would do.
struct Offer : PackageFile {
    int units = 0;
    // Two packages may speak of the same units, which must not be counted twice.
    Units replaced;   // stored units that would be replaced
    Units withdrawn;  // units of the sender's earlier package that would be deleted
    Units outside;    // units outside the package's area, which are not taken
    Units older;      // units whose stored data came from a newer package, which are not taken either
    // Tables of another family, which are taken only if the user asks for it: why.
    QString caution;
};

// How many packages a receiving took, and how many it refused.
struct Tally {
    int taken = 0;
    int refused = 0;
    Units units;      // that the packages taken brought
    Units withdrawn;  // that they deleted
};

// "已接收 2 个文件，9 个单位；删除了不再上报的 3 个单位。": what a receiving did, for where its report cannot
// say.
QString tallyLine(const Tally& tally);

// "2 个单位不在上报单位所辖范围（370102）内，没有接收：370103001001 370103001002"; empty if there are none.
QString outsideNote(const Manifest& manifest, const Units& outside);
// "1 个单位已接收过比本文件新的数据，没有接收：370102001001"; empty if there are none.
QString olderNote(const Units& older);

// The folder's zip files, oldest sending first.
std::vector<PackageFile> listPackages(survey::Session& session, const QString& folder);
std::vector<Offer> listOffers(survey::Session& session, const Intake& intake, const QString& folder);

// Takes the packages in the order given, and writes a titled message list with one line for each.
Tally receive(survey::Session& session, const Intake& intake, const std::vector<Offer>& offers);

}  // namespace morvel::exchange
