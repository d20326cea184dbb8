/*
 * Measures sending, listing and receiving packages of school tables. The sample province is first
 * dealt out into packages in a temporary folder, untimed, and a receiver with a root of its own
 * then lists or takes them. The receiver must have the province's year set before it lists. A
 * plain read of the province's tables, not of the packages, is the yardstick throughout.
 */
#include "bench.h"
#include "progs/exchange/receiving.h"
#include "progs/exchange/sending.h"
#include "store/error.h"
#include "store/transaction.h"

namespace morvel::bench {
namespace {

using survey::Family;

// The entry names at the end spell this number out, so they must change with it.
constexpr int kPackages = 100;

// The order matters: sendInParts() takes the school codes from the front table.
survey::TableList schoolTables() {
    return survey::tablesWithRegister(survey::kind("pz"), Family::School);
}

QStringList filesOf(survey::Session& session) {
    QStringList files;
    for (const survey::TableDef* table : schoolTables()) {
        files << session.store().filePath(table->path);
    }
    return files;
}

// Deals the province's schools out to senders, whose packages go to `folder`.
void sendInParts(survey::Session& province, const QString& folder) {
    const QTemporaryDir root;
    // One sender serves for all parts in turn. Its work is done before any measuring starts, so it
    // is in no figure.
    survey::Session sender(root.path(), store::FileSystem::unsynced());
    sender.year1().set("year1", province.year1().text("year1"));
    const store::RecordList schools = province.open(*schoolTables().front()).ordered();
    for (std::size_t part = 0; part < kPackages; ++part) {
        store::Transaction transaction(sender.store());
        for (const survey::TableDef* table : schoolTables()) {
            const store::Table all = province.open(*table);
            store::TableEdit& own = transaction.rewrite(table->path);
            // Multiplying before dividing makes each part end where the next begins, so every
            // school goes into exactly one package. With 250 schools, part 0 takes indexes 0 and
            // 1, and part 1 takes 2 to 4.
            for (std::size_t i = part * schools.size() / kPackages;
                 i < (part + 1) * schools.size() / kPackages; ++i) {
                // A table may hold several rows for a school, and all of them go into the same
                // package.
                for (const store::RecordView row : all.find(schools[i].text("xxdm"))) {
                    own.append(row);
                }
            }
        }
        // The rows must be committed before the package is made from the same session.
        transaction.commit();
        exchange::Sending::whole(sender, survey::kind("pz"), Family::School).write(folder);
    }
}

void receive(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    const QTemporaryDir packages;
    sendInParts(province, packages.path());
    run.plainReadYardstick(filesOf(province));

    // Declared before the receiver, so that the folder outlives the session that works in it.
    std::optional<QTemporaryDir> root;
    std::optional<survey::Session> receiver;
    const auto intake = exchange::Intake::whole(survey::kind("pz"), Family::School);
    run.measure(
        [&] {
            // Listing the offers is part of the figure. A receipt that takes fewer than all
            // packages throws, and Entry reports the benchmark as failed instead of giving a time
            // for less work.
            if (exchange::receive(*receiver, intake, listOffers(*receiver, intake, packages.path())).taken !=
                kPackages) {
                throw Error(receiver->messages().lines().value(1));
            }
        },
        [&] {
            // The session has to close before root.emplace() removes its folder. Each run then
            // receives into an empty root.
            receiver.reset();
            receiver.emplace(root.emplace().path());
            receiver->year1().set("year1", province.year1().text("year1"));
        });
}

// Once makes the whole list anew in each run; the other two keep one Listing and measure only its
// judgement, after a changed tick or from the start.
enum class Listed { Once, JudgedAgain, JudgedAfresh };

void listInto(Run& run, bool received, Listed listed = Listed::Once) {
    survey::Session province(sampleRoot("pz", run.schools()));
    const QTemporaryDir packages;
    sendInParts(province, packages.path());
    run.plainReadYardstick(filesOf(province));

    const QTemporaryDir root;
    survey::Session receiver(root.path());
    receiver.year1().set("year1", province.year1().text("year1"));
    const auto intake = exchange::Intake::whole(survey::kind("pz"), Family::School);
    if (received) {
        // Fills the receiver before the measuring, so that the runs list packages whose schools it
        // already holds.
        exchange::receive(receiver, intake, listOffers(receiver, intake, packages.path()));
    }
    // A single refused package fails the benchmark, so a figure stands only for a list that could
    // be taken whole.
    const auto requireTakable = [](const std::vector<exchange::Offer>& offers) {
        for (const exchange::Offer& offer : offers) {
            if (!offer.refusal.isEmpty()) {
                throw Error(offer.refusal);
            }
        }
    };
    if (listed == Listed::Once) {
        run.measure([&] { requireTakable(listOffers(receiver, intake, packages.path())); });
        return;
    }
    // Built outside the measured action, so that reading the packages in is not counted with the
    // judging.
    exchange::Listing listing(receiver, intake, packages.path());
    run.measure([&] {
        if (listed == Listed::JudgedAfresh) {
            listing.rejudge();
        } else {
            std::vector<bool> ticks = listing.ticks();
            // Turned over from its present state, so that each run hands in ticks that differ from
            // those before. The first package is used because the later ones are judged after it.
            ticks.front() = !ticks.front();
            listing.tick(ticks);
        }
        requireTakable(listing.offers());
    });
}

// What the receiving form does when it opens: test each package as far as a receipt would, in an empty root
// and in one that holds every unit already, as a second receipt of corrections finds it.
void list(Run& run) {
    listInto(run, false);
}

void listAgain(Run& run) {
    listInto(run, true);
}

// What a tick in the list, and so the question after it, costs: every package judged again, after the ticked
// ones before it.
void judgeAgain(Run& run) {
    listInto(run, false, Listed::JudgedAgain);
}

// What the list's first judgement costs, which the ticks after it judge again only in part.
void judgeAfresh(Run& run) {
    listInto(run, false, Listed::JudgedAfresh);
}

void send(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    const QTemporaryDir folder;
    run.plainReadYardstick(filesOf(province));
    // All runs write to the same folder, and gathering the package counts as well as writing it.
    run.measure(
        [&] { exchange::Sending::whole(province, survey::kind("pz"), Family::School).write(folder.path()); });
}

const Entry receiveEntry("exchange: list and receive 100 packages", receive);
const Entry listEntry("exchange: list 100 packages", list);
const Entry listAgainEntry("exchange: list 100 packages already received", listAgain);
const Entry judgeAgainEntry("exchange: judge 100 listed packages again after a tick", judgeAgain);
const Entry judgeAfreshEntry("exchange: judge 100 listed packages afresh", judgeAfresh);
const Entry sendEntry("exchange: send all school tables", send);

}  // namespace
}  // namespace morvel::bench
