// Taking in the packages of a folder. Each is taken wholly or not at all, whatever becomes of the others.
//
//     const Intake intake = Intake::whole(kind, Family::School);
//     const std::vector<Offer> offers = listOffers(session, intake, session.root().path("接收"));
//     const Tally tally = receive(session, intake, offers);
#pragma once

#include <memory>
#include <optional>

#include "progs/exchange/delivery.h"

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
    Units replaced;  // stored units that would be replaced
    Judgement judgement;
    // Tables of another family, which are taken only if the user asks for it: why.
    QString caution;
    // The checksum of the package as it was judged, which the receipt finds again in the file or takes
    // nothing of it.
    QString package;
};

// The packages of a folder as a receiving bar lists them, each judged as a receipt of the ticked ones would
// judge it: in their order, after the ticked ones before it. At first those without a caution are ticked.
class Assessment;

class Listing {
public:
    // As many as the processor runs side by side, up to a few.
    static std::size_t defaultThreads();

    // Packages are unpacked on `threads` threads beside this one, which alone reports the progress.
    Listing(survey::Session& session, const Intake& intake, const QString& folder,
            std::size_t threads = defaultThreads());
    ~Listing();

    const std::vector<Offer>& offers() const { return offers_; }
    // Ticked, and can be taken.
    bool isTicked(std::size_t offer) const;
    const std::vector<bool>& ticks() const { return ticked_; }
    // Judges again those whose judgement the change of ticks can change.
    void tick(const std::vector<bool>& ticked);
    // Judges every package again, whatever was kept of the judgements before.
    void rejudge();
    // The ticked ones that can be taken, and those that cannot, which the report names.
    std::vector<Offer> chosen() const;

private:
    void judge();
    void findReach();
    std::vector<bool> ticksOf(const std::vector<std::size_t>& offers) const;

    survey::Session& session_;
    Intake intake_;
    std::unique_ptr<Assessment> assessment_;
    std::vector<Offer> offers_;
    std::vector<std::unique_ptr<Delivery>> deliveries_;  // none where the file cannot be read
    std::vector<bool> ticked_;
    // Of each offer, the others whose ticks its judgement depends on, by their place; and their ticks when it
    // was last judged, none until it is.
    std::vector<std::vector<std::size_t>> reach_;
    std::vector<std::optional<std::vector<bool>>> judgedUnder_;
};

// How many packages a receiving took, and how many it refused.
struct Tally {
    int taken = 0;
    int refused = 0;   // by the receipt
    int unchosen = 0;  // offered as not to be taken, and so not chosen
    Units units;       // that the packages taken brought
    Units withdrawn;   // that they deleted
    Units leftOut;     // of the packages taken, that none took: outside their areas, or older
    // Of the files taken, those that the journal holds but that the tables could not take yet: the next start
    // writes them, says so, and saves the report, unless `reportLost` says why it cannot.
    QStringList deferred;
    // Why the report could not be kept: for the next start, or, where nothing was deferred, at the run's end.
    QString reportLost;
};

// "已接收 2 个文件，9 个单位；删除了不再上报的 3 个单位。": what a receiving did, for where its report cannot
// say, and why the report was not kept.
QString tallyLine(const Tally& tally);
// "本次共有[ 3 ]个文件，已全部接收", or how many files and units were not received.
QString summaryOf(const Tally& tally);
// The last line of the report: the summary, centred and starred.
QString closingOf(const Tally& tally);

// What a package's line says beside what it brings and deletes, sentence by sentence, in the list's 说明 as
// in the report.
QStringList notesOf(survey::Session& session, const Manifest& manifest, const Judgement& judgement,
                    const Intake& intake);

// A line of the report as the lines of `xxerr1` hold it: each within their width, the further ones indented,
// parted at a blank where it can be and never within a run of letters or digits, as a code is; in one pass,
// however long the line.
QStringList reportLines(const QString& line);

// The folder's zip files, oldest sending first.
std::vector<PackageFile> listPackages(survey::Session& session, const QString& folder);
// As the list first shows them.
std::vector<Offer> listOffers(survey::Session& session, const Intake& intake, const QString& folder);

// A commit that adds many records has to write the tables' indexes anew, so packages share commits; the
// packages of one wait in memory. One closes once it holds this many units, or bytes of tables: a package of
// a few hundred schools holds some megabytes, and a commit for each would write the growing tables anew
// every time.
struct CommitSize {
    std::size_t units = 2500;
    std::uint64_t bytes = std::uint64_t{32} << 20;
};

// Takes the packages in the order given, and saves a titled message list with a line for each, which goes on
// in further lines where it is longer than a line of the list, closed by the summary.
Tally receive(survey::Session& session, const Intake& intake, const std::vector<Offer>& offers,
              const CommitSize& size = {});

}  // namespace morvel::exchange
