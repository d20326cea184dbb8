// Random histories of senders at two levels, received in random orders and runs, against the model of the
// receipt's rules (model.h). After each run the stored tables equal the model's, and what the list announced
// equals what the receipt did; every order and split of the same packages ends in the same root.
//
// A fixed set of seeds runs with the other tests. MORVEL_MODEL_SEED=<seed> replays one;
// MORVEL_MODEL_SECONDS=<n> runs fresh seeds for that long, and prints the seed of each history that fails
// (scripts/model).
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <iostream>
#include <iterator>
#include <numeric>
#include <sstream>

#include "progs/exchange/archive.h"
#include "progs/exchange/exchange_fixture.h"
#include "progs/exchange/model.h"
#include "progs/registers/unit_data.h"
#include "progs/upkeep/recoding.h"
#include "progs/upkeep/removal.h"
#include "store/file_system.h"
#include "support/faulty_file_system.h"
#include "survey/definitions.h"

namespace morvel::exchange {
namespace {

using model::Codes;
using model::Figures;
using model::ModelBar;
using model::ModelJudgement;
using model::ModelPackage;
using model::ModelRoot;
using model::Stamp;
using testing::StartsWith;

// A user of the program at a level, in the county or district given.
class Desk : public support::TestSession {
public:
    Desk(Level level, const QString& district, const QString& county,
         std::shared_ptr<store::FileSystem> files = store::FileSystem::unsynced())
        : support::TestSession(std::move(files)) {
        (*this)->flag1().set({{"level1", QString::number(static_cast<int>(level))},
                              {"dist1", "370000000000"},
                              {"dist2", district},
                              {"dist3", county}});
        (*this)->year1().set("year1", "2005");
    }
};

int branchDigits(Level level) {
    switch (level) {
        case Level::School:
            return 12;
        case Level::Township:
            return 9;
        case Level::County:
            return 6;
        case Level::District:
            return 4;
        default:
            return 2;
    }
}

// One who sends: what its register and tables hold now, unit by unit.
struct Sender {
    Level level;
    QString code;
    QString district;
    QString county;
    Family family;
    bool converted = false;            // a county's comprehensive tables as its county tables
    std::vector<QString> candidates;   // units that it may register
    std::map<QString, Figures> units;  // now
};

const std::vector<QString>& tablesOf(Family family) {
    static const std::vector<QString> schools{"gxj2", "gxj99"};
    static const std::vector<QString> counties{"gfj2"};
    return family == Family::School ? schools : counties;
}

const QDateTime& epoch() {
    static const QDateTime start = QDateTime::fromString("2005-10-08T01:00:00.000Z", Qt::ISODateWithMs);
    return start;
}

// The sender's package as the program's own sending makes it, as `folder/name.zip`, made at `made`
// milliseconds after the epoch: complete, or of `table` alone.
ModelPackage send(const Sender& sender, const QString& folder, const QString& name, qint64 made,
                  const QString& table = {}) {
    Desk desk(sender.level, sender.district, sender.county);
    ModelPackage package{name + ".zip", {}, {made, {}}, table.isEmpty(), table, {}};
    if (sender.converted) {
        desk.append("gfz11", {{"distcode", sender.code}, {"distname", "县"}});
        for (const auto& [unit, figures] : sender.units) {
            support::append(*desk, "gfz2", wholeUnit("gfz2", unit, figures.at("gfj2")));
            support::append(*desk, "gfz99", wholeUnit("gfz99", unit));
            package.units[unit] = figures;
        }
    } else {
        const survey::TableDef& unitRegister = survey::registerOf(workStudy(), sender.family);
        for (const auto& [unit, figures] : sender.units) {
            desk.append(unitRegister.code, {{unitRegister.codeField(), unit},
                                            {unitRegister.hasSchools() ? "xxmc" : "distname", "单位"}});
            for (const auto& [code, figure] : figures) {
                support::append(*desk, code, wholeUnit(code, unit, figure));
            }
            if (table.isEmpty()) {
                package.units[unit] = figures;
            } else if (figures.contains(table)) {
                package.units[unit] = {{table, figures.at(table)}};
            }
        }
    }
    const Sending sending = sender.converted  ? Sending::converted(*desk, workStudy())
                            : table.isEmpty() ? Sending::whole(*desk, workStudy(), sender.family)
                                              : Sending::single(*desk, survey::table(table));
    // The sender is the unit at the user's level in which the first code lies.
    package.stamp.sender = sending.manifest().sender;
    package.branch = package.stamp.sender.left(branchDigits(sender.level));
    const QString path = folder + '/' + package.name;
    EXPECT_TRUE(QFile::rename(sending.write(desk->root().path("上报")), path));
    restamp(path, epoch().addMSecs(made));
    return package;
}

// What the stored tables hold, as the model keeps it: of each registered unit, its figure in each table, and
// a mark where its rows are not its table's full set or where rows lie under a code that is not registered.
std::map<QString, Figures> storedOf(survey::Session& session, Family family) {
    std::map<QString, Figures> stored;
    const survey::TableDef& unitRegister = survey::registerOf(workStudy(), family);
    for (const store::RecordView row : session.open(unitRegister).ordered()) {
        stored[row.text(unitRegister.codeField())];
    }
    for (const QString& code : tablesOf(family)) {
        const survey::TableDef& table = survey::table(code);
        std::map<QString, int> rows;
        for (const store::RecordView row : session.open(table).ordered()) {
            const QString unit = row.text(table.codeField());
            ++rows[unit];
            if (!stored.contains(unit)) {
                stored[unit]["unregistered"] = "rows";
            }
            if (!table.hasField("bh") || row.text("bh") == "01") {
                stored[unit][code] = row.text("x1");
            }
        }
        for (const auto& [unit, count] : rows) {
            if (count != table.rowCount()) {
                stored[unit][code] += "(" + QString::number(count) + " rows)";
            }
        }
    }
    return stored;
}

std::string shown(const std::map<QString, Figures>& units) {
    std::string text;
    for (const auto& [unit, figures] : units) {
        text += unit.toStdString() + '{';
        for (const auto& [table, figure] : figures) {
            text += table.toStdString() + '=' + figure.toStdString() + ' ';
        }
        text += "} ";
    }
    return text;
}

std::string shown(const Codes& codes) {
    return codesOf(codes).toStdString();
}

// A run: the packages handed over, and those of them that the clerk ticks.
struct ReceiptRun {
    std::vector<QString> files;
    std::set<QString> unticked;
    ModelBar bar = ModelBar::Whole;
    QString single;  // the table of a single-table bar
    // Deleted by hand before it: a unit, or an area.
    QString deleted;
};

// A receiver, and the model beside it.
class Receipt {
public:
    Receipt(Level level, Family family, const std::map<QString, ModelPackage>& packages,
            const QString& folder)
        : family_(family),
          packages_(packages),
          folder_(folder),
          desk_(level, "370100000000", "370121000000"),
          model_(tablesOf(family)) {}

    // Takes a run as the receiving form does, and says every way in which the program and the model part.
    void take(const ReceiptRun& run, std::vector<std::string>& problems) {
        const bool unit = run.deleted.size() == 12;
        // What is not registered cannot be deleted by hand.
        if (!run.deleted.isEmpty() && (!unit || model_.isRegistered(run.deleted))) {
            const survey::TableDef& unitRegister = survey::registerOf(workStudy(), family_);
            upkeep::Removal(*desk_, registers::tablesUnder(*desk_, unitRegister),
                            unit ? upkeep::recordsOfUnit(run.deleted) : upkeep::recordsOfArea(run.deleted))
                .commit();
            if (unit) {
                model_.erase(run.deleted);
            } else {
                model_.eraseArea(run.deleted);
            }
        }
        const QString inbox = desk_->root().path("接收");
        QDir(inbox).removeRecursively();
        QDir().mkpath(inbox);
        for (const QString& file : run.files) {
            EXPECT_TRUE(QFile::copy(folder_ + '/' + file, inbox + '/' + file));
        }
        const Intake intake = run.bar == ModelBar::Whole ? Intake::whole(workStudy(), family_)
                                                         : Intake::single(survey::table(run.single));
        Listing listing(*desk_, intake, inbox);
        std::vector<bool> ticks;
        for (const Offer& offer : listing.offers()) {
            ticks.push_back(!run.unticked.contains(offer.name()));
        }
        listing.tick(ticks);

        // The model judges them in its order, each after the ticked ones before it.
        std::vector<std::size_t> order(listing.offers().size());
        std::iota(order.begin(), order.end(), 0);
        std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
            return packages_.at(listing.offers()[a].name()).stamp <
                   packages_.at(listing.offers()[b].name()).stamp;
        });
        if (!std::ranges::is_sorted(order)) {
            problems.push_back("the list is not in the order of (made, sender)");
        }
        const ModelRoot before = model_;  // what is stored
        int taken = 0;
        Units units;
        Units withdrawn;
        Units heldBack;
        Units gone;  // withdrawn by a ticked package before, and brought by none since
        std::map<QString, bool> takes;
        std::map<QString, Codes> withdrawnBy;
        for (const std::size_t index : order) {
            const Offer& offer = listing.offers()[index];
            const ModelPackage& package = packages_.at(offer.name());
            const ModelJudgement judgement = model_.judge(package, run.bar, run.single);
            const std::string name = offer.name().toStdString();
            if (offer.refusal.isEmpty() != judgement.taken) {
                problems.push_back(
                    name +
                    (judgement.taken
                         ? " refused by the list (" + offer.refusal.toStdString() + "), the model takes " +
                               shown(judgement.units) + " withdraws " + shown(judgement.withdrawn)
                         : " taken by the list, the model refuses: " + judgement.refusal.toStdString()));
            } else if (judgement.taken) {
                Units held = offer.judgement.older;
                for (const auto& [made, later] : offer.judgement.withdrawnLater) {
                    held.insert(later.begin(), later.end());
                }
                const auto compare = [&](const char* what, const Units& program, const Codes& expected) {
                    if (program != expected) {
                        problems.push_back(name + ' ' + what + ": list " + shown(program) + ", model " +
                                           shown(expected));
                    }
                };
                compare("brings", offer.judgement.units, judgement.units);
                compare("withdraws", offer.judgement.withdrawn, judgement.withdrawn);
                Units reopened;
                for (const auto& [other, codes] : offer.judgement.reopened) {
                    reopened.insert(codes.begin(), codes.end());
                    if (other.contains(package.stamp.sender)) {
                        problems.push_back(name + " names its own sender as the one to take again");
                    }
                }
                Codes expected;
                for (const auto& [other, codes] : judgement.reopened) {
                    expected.insert(codes.begin(), codes.end());
                }
                compare("reopens", reopened, expected);
                compare("holds back", held, judgement.heldBack);
                Codes replaced;
                // Of the units that it brings, those whose rows in a table that it brings are stored, the
                // register's among them where it brings that, unless a ticked package before it withdraws
                // them.
                const bool registers = run.bar == ModelBar::Whole && package.complete;
                for (const auto& [unit, tables] : judgement.tables) {
                    if (gone.contains(unit)) {
                        continue;
                    }
                    if ((registers && before.isRegistered(unit)) ||
                        std::ranges::any_of(
                            tables, [&](const QString& table) { return before.hasRows(unit, table); })) {
                        replaced.insert(unit);
                    }
                }
                compare("replaces", offer.replaced, replaced);
            }
            const bool ticked = ticks[index] && judgement.taken;
            if (listing.isTicked(index) != ticked) {
                problems.push_back(name + (ticked ? " not ticked" : " ticked"));
            }
            takes[offer.name()] = ticked;
            withdrawnBy[offer.name()] = judgement.withdrawn;
            if (ticked) {
                model_.take(package, judgement, run.bar);
                ++taken;
                units.insert(judgement.units.begin(), judgement.units.end());
                withdrawn.insert(judgement.withdrawn.begin(), judgement.withdrawn.end());
                heldBack.insert(judgement.heldBack.begin(), judgement.heldBack.end());
                for (const QString& unit : judgement.units) {
                    gone.erase(unit);
                }
                gone.insert(judgement.withdrawn.begin(), judgement.withdrawn.end());
            }
        }

        const Tally tally = receive(*desk_, intake, listing.chosen());
        if (tally.taken != taken || tally.refused != 0) {
            problems.push_back("the receipt took " + std::to_string(tally.taken) + " and refused " +
                               std::to_string(tally.refused) + ", the model takes " + std::to_string(taken));
        }
        if (tally.units != units) {
            problems.push_back("the receipt brought " + shown(tally.units) + ", the model " + shown(units));
        }
        if (tally.withdrawn != withdrawn) {
            problems.push_back("the receipt deleted " + shown(tally.withdrawn) + ", the model " +
                               shown(withdrawn));
        }
        // Held back by a package taken, and taken from none of the run.
        Units leftOut;
        std::ranges::set_difference(heldBack, units, std::inserter(leftOut, leftOut.end()));
        if (tally.leftOut != leftOut) {
            problems.push_back("the receipt left out " + shown(tally.leftOut) + ", the model " +
                               shown(leftOut));
        }
        // Each file's line, with the lines that it goes on in, says whether it was taken and how many units
        // it deleted.
        const std::vector<std::string> report = reportOf(*desk_);
        for (const auto& [file, took] : takes) {
            const std::string name = file.toStdString() + "->";
            auto line =
                std::ranges::find_if(report, [&](const std::string& each) { return each.find(name) == 0; });
            if (line == report.end()) {
                if (took) {
                    problems.push_back("the report has no line for " + name);
                }
                continue;
            }
            std::string said = *line;
            while (++line != report.end() && line->find(".zip->") == std::string::npos) {
                said += *line;
            }
            if ((said.find(name + "已接收") == 0) != took) {
                problems.push_back("the report says " + said);
            }
            const std::size_t deleted = took ? withdrawnBy.at(file).size() : 0;
            const std::string deletion = "删除了不再上报的 " + std::to_string(deleted) + " 个单位";
            if ((said.find("删除了") != std::string::npos) != (deleted > 0) ||
                (deleted > 0 && said.find(deletion) == std::string::npos)) {
                problems.push_back("the report says " + said + ", the model deletes " +
                                   shown(withdrawnBy.at(file)));
            }
        }
        const std::map<QString, Figures> stored = storedOf(*desk_, family_);
        if (stored != model_.stored()) {
            problems.push_back("stored " + shown(stored) + "\n    model  " + shown(model_.stored()));
        }
    }

    std::map<QString, Figures> stored() { return storedOf(*desk_, family_); }
    const ModelRoot& model() const { return model_; }
    Desk& desk() { return desk_; }

private:
    Family family_;
    const std::map<QString, ModelPackage>& packages_;
    QString folder_;
    Desk desk_;
    ModelRoot model_;
};

// A history: its packages, in the order in which they were made, and the receiver that takes them.
struct History {
    Level receiver;
    Family family;
    std::map<QString, ModelPackage> packages;
    std::vector<QString> made;  // the file names, oldest first
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
};

std::string shown(const std::vector<ReceiptRun>& runs) {
    std::string text;
    for (const ReceiptRun& run : runs) {
        text += '[';
        for (const QString& file : run.files) {
            text += QFileInfo(file).baseName().toStdString() + (run.unticked.contains(file) ? "- " : " ");
        }
        if (run.bar == ModelBar::Single) {
            text += "bar " + run.single.toStdString();
        }
        if (!run.deleted.isEmpty()) {
            text += "after deleting " + run.deleted.toStdString();
        }
        text += ']';
    }
    return text;
}

// Takes the runs into a new receiver, and says where the program and the model part.
std::map<QString, Figures> receiveRuns(const History& history, const std::vector<ReceiptRun>& runs,
                                       std::vector<std::string>& problems,
                                       std::map<QString, Figures>* modelled = nullptr) {
    Receipt receipt(history.receiver, history.family, history.packages, history.folder->path());
    for (std::size_t run = 0; run < runs.size(); ++run) {
        std::vector<std::string> found;
        receipt.take(runs[run], found);
        for (const std::string& problem : found) {
            problems.push_back(shown(runs) + " run " + std::to_string(run + 1) + ": " + problem);
        }
        if (!found.empty()) {
            break;
        }
    }
    if (modelled) {
        *modelled = receipt.model().stored();
    }
    return receipt.stored();
}

// Where the model alone ends: each run's ticked packages in its order, each taken where it can be.
std::map<QString, Figures> modelOnly(const History& history, const std::vector<ReceiptRun>& runs) {
    ModelRoot root(tablesOf(history.family));
    for (const ReceiptRun& run : runs) {
        if (!run.deleted.isEmpty()) {
            if (run.deleted.size() < 12) {
                root.eraseArea(run.deleted);
            } else if (root.isRegistered(run.deleted)) {
                root.erase(run.deleted);
            }
        }
        std::vector<const ModelPackage*> packages;
        for (const QString& file : run.files) {
            if (!run.unticked.contains(file)) {
                packages.push_back(&history.packages.at(file));
            }
        }
        std::ranges::sort(packages, {}, [](const ModelPackage* package) { return package->stamp; });
        for (const ModelPackage* package : packages) {
            const ModelJudgement judgement = root.judge(*package, run.bar, run.single);
            if (judgement.taken) {
                root.take(*package, judgement, run.bar);
            }
        }
    }
    return root.stored();
}

// The senders of a world: townships and their schools into a county, or a district and its counties into a
// province.
std::vector<Sender> sendersOf(Family family) {
    if (family == Family::School) {
        const QString county = "370121000000";
        std::vector<Sender> senders;
        for (const QString township : {"370121001000", "370121002000"}) {
            Sender sender{Level::Township, township, "370100000000", county, Family::School};
            for (int school = 1; school <= 3; ++school) {
                sender.candidates.push_back(township.left(9) + QString("%1").arg(school, 3, 10, QChar('0')));
            }
            // A school of the other township's, outside its branch.
            sender.candidates.push_back(township == "370121001000" ? "370121002003" : "370121001003");
            senders.push_back(sender);
        }
        for (const QString school : {"370121001001", "370121002002", "370121001003"}) {
            senders.push_back(
                {Level::School, school, "370100000000", county, Family::School, false, {school}});
        }
        return senders;
    }
    Sender district{Level::District, "370100000000", "370100000000", "370121000000", Family::County};
    district.candidates = {"370121000000", "370122000000", "370123000000"};
    Sender other{Level::District, "370200000000", "370200000000", "370201000000", Family::County};
    other.candidates = {"370201000000", "370202000000"};
    std::vector<Sender> senders{district, other};
    for (const QString county : {"370122000000", "370123000000", "370201000000"}) {
        senders.push_back(
            {Level::County, county, county.left(4) + "00000000", county, Family::County, true, {county}});
    }
    return senders;
}

class Dice {
public:
    explicit Dice(quint64 seed) : random_(static_cast<quint32>(seed ^ (seed >> 32))) {}
    int below(int bound) { return static_cast<int>(random_.bounded(bound)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from[below(static_cast<int>(from.size()))];
    }

private:
    QRandomGenerator random_;
};

// A history of edits, additions, removals and sendings.
History historyOf(quint64 seed) {
    Dice dice(seed);
    History history;
    history.family = dice.chance(60) ? Family::School : Family::County;
    history.receiver = history.family == Family::School ? Level::County : Level::Province;
    std::vector<Sender> senders = sendersOf(history.family);
    const std::vector<QString>& tables = tablesOf(history.family);
    const auto figure = [&] { return QString::number(1 + dice.below(999)); };
    qint64 made = 0;
    std::set<QString> sendersNow;  // that sent in the millisecond `made`
    const int sendings = 3 + dice.below(6);
    for (int sending = 0; sending < sendings; ++sending) {
        Sender& sender = senders[dice.below(static_cast<int>(senders.size()))];
        const int changes = sender.units.empty() ? 1 + dice.below(3) : dice.below(3);
        for (int change = 0; change < changes; ++change) {
            const QString& unit = dice.pick(sender.candidates);
            auto held = sender.units.find(unit);
            if (held == sender.units.end()) {
                Figures& figures = sender.units[unit];
                for (const QString& table : tables) {
                    if (table == tables.front() || sender.converted || dice.chance(60)) {
                        figures[table] = figure();
                    }
                }
            } else if (dice.chance(25) && !sender.converted) {
                sender.units.erase(held);
            } else {
                const QString& table = dice.pick(tables);
                if (held->second.contains(table) && table != tables.front() && dice.chance(30)) {
                    held->second.erase(table);
                } else {
                    held->second[table] = figure();
                }
            }
        }
        if (sender.units.empty()) {
            continue;
        }
        QString single;
        if (!sender.converted && dice.chance(30)) {
            single = dice.pick(tables);
            if (std::ranges::none_of(sender.units,
                                     [&](const auto& unit) { return unit.second.contains(single); })) {
                single.clear();
            }
        }
        // Now and then in the millisecond of the last package, by another sender.
        if (sendersNow.empty() || !dice.chance(15)) {
            made += 1 + dice.below(3) * 1000;
            sendersNow.clear();
        }
        const QString name = QString("P%1").arg(sending + 1);
        ModelPackage package = send(sender, history.folder->path(), name, made, single);
        if (sendersNow.contains(package.stamp.sender)) {
            package.stamp.made = ++made;
            sendersNow.clear();
            restamp(history.folder->filePath(package.name), epoch().addMSecs(made));
        }
        sendersNow.insert(package.stamp.sender);
        history.packages[package.name] = package;
        history.made.push_back(package.name);
    }
    return history;
}

// A random order of the packages split into runs, some offered again in a later run or left unticked in
// one and ticked in the next.
std::vector<ReceiptRun> arrangementOf(const History& history, Dice& dice) {
    std::vector<QString> files = history.made;
    for (std::size_t index = files.size(); index > 1; --index) {
        std::swap(files[index - 1], files[dice.below(static_cast<int>(index))]);
    }
    std::vector<ReceiptRun> runs(1 + dice.below(std::min<int>(4, static_cast<int>(files.size()))));
    for (const QString& file : files) {
        runs[dice.below(static_cast<int>(runs.size()))].files.push_back(file);
    }
    std::erase_if(runs, [](const ReceiptRun& run) { return run.files.empty(); });
    for (std::size_t run = 0; run + 1 < runs.size(); ++run) {
        for (const QString& file : runs[run].files) {
            if (dice.chance(10)) {
                runs[run].unticked.insert(file);
                runs[run + 1].files.push_back(file);
            } else if (dice.chance(10)) {
                runs[run + 1 + dice.below(static_cast<int>(runs.size() - run - 1))].files.push_back(file);
            }
        }
    }
    return runs;
}

std::string describe(const History& history) {
    std::string text;
    for (const QString& name : history.made) {
        const ModelPackage& package = history.packages.at(name);
        text += "  " + name.toStdString() + " by " + package.stamp.sender.toStdString() + " at " +
                std::to_string(package.stamp.made) + ' ' +
                (package.complete ? std::string("complete") : package.table.toStdString()) + ": " +
                shown(package.units) + '\n';
    }
    return text;
}

// Runs the history in one run, and in random orders and splits, and says every way in which the program
// and the model part, and where the roots differ.
std::vector<std::string> problemsOf(quint64 seed) {
    const History history = historyOf(seed);
    std::vector<std::string> problems;
    if (!qgetenv("MORVEL_MODEL_SEED").isEmpty()) {
        std::cout << describe(history);
    }
    Dice dice(seed * 7919 + 1);
    std::vector<std::vector<ReceiptRun>> arrangements{{ReceiptRun{history.made}}};
    for (int arrangement = 0; arrangement < 2; ++arrangement) {
        arrangements.push_back(arrangementOf(history, dice));
    }
    std::map<QString, Figures> first;
    std::map<QString, Figures> firstModelled;
    for (const std::vector<ReceiptRun>& runs : arrangements) {
        const std::map<QString, Figures> root = receiveRuns(history, runs, problems);
        const std::map<QString, Figures> modelled = modelOnly(history, runs);
        if (&runs == &arrangements.front()) {
            first = root;
            firstModelled = modelled;
        } else if (modelled != firstModelled) {
            // A single-table package of a unit that is not registered yet, say, which waits for a later run.
            std::cout << "seed " << seed << ": by the rules " << shown(runs) << " ends in " << shown(modelled)
                      << "and one run in " << shown(firstModelled) << '\n';
        } else if (root != first) {
            problems.push_back(shown(runs) + " ends in " + shown(root) + "and one run in " + shown(first));
        }
    }
    // And once with a single-table bar for a run, and deletions by hand before runs: of a unit that some
    // package holds, or of a township's or a district's area.
    std::vector<ReceiptRun> single = arrangementOf(history, dice);
    ReceiptRun& run = single[dice.below(static_cast<int>(single.size()))];
    run.bar = ModelBar::Single;
    run.single = dice.pick(tablesOf(history.family));
    std::vector<QString> units;
    for (const auto& [name, package] : history.packages) {
        for (const auto& [unit, figures] : package.units) {
            units.push_back(unit);
        }
    }
    for (std::size_t later = 1; later < single.size(); ++later) {
        if (dice.chance(40)) {
            single[later].deleted = dice.pick(units);
            if (dice.chance(25)) {
                single[later].deleted.truncate(history.family == Family::School ? 9 : 4);
            }
        }
    }
    receiveRuns(history, single, problems);
    return problems;
}

std::string describe(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text += "  " + problem + '\n';
    }
    return text;
}

TEST(ReceiptModel, RandomHistoriesEndAsTheModelSays) {
    const QByteArray replay = qgetenv("MORVEL_MODEL_SEED");
    const QByteArray seconds = qgetenv("MORVEL_MODEL_SECONDS");
    if (!replay.isEmpty()) {
        const quint64 seed = replay.toULongLong();
        const std::vector<std::string> problems = problemsOf(seed);
        EXPECT_TRUE(problems.empty()) << "seed " << seed << ":\n" << describe(problems);
        return;
    }
    if (!seconds.isEmpty()) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds.toInt());
        quint64 seed = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
        int failed = 0;
        int histories = 0;
        while (std::chrono::steady_clock::now() < end) {
            const std::vector<std::string> problems = problemsOf(++seed);
            ++histories;
            if (!problems.empty()) {
                ++failed;
                std::cout << "MORVEL_MODEL_SEED=" << seed << '\n' << describe(problems) << std::flush;
            }
        }
        std::cout << histories << " histories, " << failed << " failed\n";
        EXPECT_EQ(failed, 0);
        return;
    }
    GTEST_SKIP() << "MORVEL_MODEL_SECONDS or MORVEL_MODEL_SEED says what to run; the fixed seeds run below";
}

// The fixed seeds, each a test of its own, so that they run side by side.
class FixedHistory : public testing::TestWithParam<quint64> {};

TEST_P(FixedHistory, EndsAsTheModelSays) {
    const std::vector<std::string> problems = problemsOf(GetParam());
    EXPECT_TRUE(problems.empty()) << "MORVEL_MODEL_SEED=" << GetParam() << ":\n" << describe(problems);
}

INSTANTIATE_TEST_SUITE_P(ReceiptModel, FixedHistory, testing::Range<quint64>(1, 21));

// The fixed cases: a history made by hand, received in the arrangements given, each of which ends in `root`.
struct Fixed {
    Family family;
    std::vector<std::tuple<Sender, QString, qint64, QString>>
        sendings;                                                 // sender as it is then, name, made, table
    std::vector<std::vector<std::vector<QString>>> arrangements;  // runs of names
    std::map<QString, Figures> root;
};

std::vector<std::string> problemsOf(const Fixed& fixed) {
    History history;
    history.family = fixed.family;
    history.receiver = fixed.family == Family::School ? Level::County : Level::Province;
    for (const auto& [sender, name, made, table] : fixed.sendings) {
        history.packages[name + ".zip"] = send(sender, history.folder->path(), name, made, table);
        history.made.push_back(name + ".zip");
    }
    std::vector<std::string> problems;
    for (const auto& arrangement : fixed.arrangements) {
        std::vector<ReceiptRun> runs;
        for (const std::vector<QString>& names : arrangement) {
            ReceiptRun& run = runs.emplace_back();
            for (const QString& name : names) {
                if (name.startsWith("bar:")) {
                    run.bar = ModelBar::Single;
                    run.single = name.mid(4);
                } else {
                    run.files.push_back(name + ".zip");
                }
            }
        }
        const std::map<QString, Figures> root = receiveRuns(history, runs, problems);
        if (root != fixed.root) {
            problems.push_back(shown(runs) + " ends in " + shown(root) + ", not in " + shown(fixed.root));
        }
    }
    return problems;
}

Sender township(const QString& code, std::map<QString, Figures> units) {
    return {Level::Township, code, "370100000000",  "370121000000", Family::School,
            false,           {},   std::move(units)};
}

Sender school(const QString& code, Figures figures) {
    return {Level::School, code, "370100000000",   "370121000000", Family::School,
            false,         {},   {{code, figures}}};
}

Sender district(std::map<QString, Figures> units) {
    return {Level::District, "370100000000", "370100000000", "370121000000", Family::County, false, {},
            std::move(units)};
}

Sender county(const QString& code, const QString& figure) {
    return {
        Level::County, code, "370100000000", code, Family::County, true, {}, {{code, {{"gfj2", figure}}}}};
}

// A township's later package withdraws the school that it dropped, though that school's own package, made
// after it, holds newer data of the school that stays; one level up alike.
TEST(ReceiptModel, AWithdrawalHappensWhateverTheUnitsItHoldsBring) {
    const Fixed cases[] = {
        {Family::School,
         {{township("370121002000", {{"370121002001", {{"gxj2", "1"}}}, {"370121002002", {{"gxj2", "2"}}}}),
           "P1",
           1000,
           {}},
          {township("370121002000", {{"370121002002", {{"gxj2", "2"}}}}), "P2", 2000, {}},
          {school("370121002002", {{"gxj2", "20"}}), "SB", 3000, {}}},
         {{{"P1", "SB"}, {"P2"}}, {{"P1", "P2", "SB"}}},
         {{"370121002002", {{"gxj2", "20"}}}}},
        {Family::County,
         {{district({{"370122000000", {{"gfj2", "1"}}}, {"370123000000", {{"gfj2", "3"}}}}), "D1", 1000, {}},
          {district({{"370122000000", {{"gfj2", "1"}}}}), "D2", 2000, {}},
          {county("370122000000", "22"), "CB", 3000, {}}},
         {{{"D1", "CB"}, {"D2"}}, {{"D1", "D2", "CB"}}},
         {{"370122000000", {{"gfj2", "22"}}}}},
    };
    for (const Fixed& each : cases) {
        const std::vector<std::string> problems = problemsOf(each);
        EXPECT_TRUE(problems.empty()) << describe(problems);
    }
}

// A correction of one table and a later single-table package of another: the newest data win table by table.
TEST(ReceiptModel, TheNewestDataWinTableByTable) {
    const QString unit = "370121002001";
    const Fixed corrected{
        Family::School,
        {{township("370121002000", {{unit, {{"gxj2", "1"}, {"gxj99", "9"}}}}), "C1", 1000, {}},
         {township("370121002000", {{unit, {{"gxj2", "1"}, {"gxj99", "311"}}}}), "C2", 2000, {}},
         {township("370121002000", {{unit, {{"gxj2", "222"}, {"gxj99", "311"}}}}), "G3", 3000, "gxj2"}},
        {{{"C1", "G3"}, {"C2"}}, {{"C1", "C2", "G3"}}},
        {{unit, {{"gxj2", "222"}, {"gxj99", "311"}}}}};
    const std::vector<std::string> problems = problemsOf(corrected);
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

// A single-table package, or a single-table bar, is not held back by its sender's later complete package,
// which spoke only for what it brings itself: a school's own data, kept by that package, are older.
TEST(ReceiptModel, ASingleTableIsNotJudgedByItsSendersLaterCompletePackage) {
    const QString unit = "370121002001";
    const Sender onlyUnit = township("370121002000", {{unit, {{"gxj2", "5"}}}});
    const Sender withUnit =
        township("370121002000", {{unit, {{"gxj2", "5"}}}, {"370121002002", {{"gxj2", "2"}}}});
    const Sender withoutUnit = township("370121002000", {{"370121002002", {{"gxj2", "2"}}}});
    const Fixed cases[] = {
        {Family::School,
         {{school(unit, {{"gxj2", "1"}}), "S", 1000, {}},
          {onlyUnit, "G", 2000, "gxj2"},
          {withoutUnit, "C", 3000, {}}},
         {{{"S", "C"}, {"G"}}, {{"S", "G", "C"}}},
         {{unit, {{"gxj2", "5"}}}, {"370121002002", {{"gxj2", "2"}}}}},
        {Family::School,
         {{school(unit, {{"gxj2", "1"}}), "S", 1000, {}},
          {withUnit, "W", 2000, {}},
          {withoutUnit, "C", 3000, {}}},
         {{{"S", "C"}, {"W", "bar:gxj2"}}},
         {{unit, {{"gxj2", "5"}}}, {"370121002002", {{"gxj2", "2"}}}}},
    };
    for (const Fixed& each : cases) {
        const std::vector<std::string> problems = problemsOf(each);
        EXPECT_TRUE(problems.empty()) << describe(problems);
    }
}

// Of two packages made in the same millisecond, the one whose sender's code is greater counts as the newer,
// whatever the files are called and in whichever order and runs they come.
TEST(ReceiptModel, PackagesMadeInTheSameMillisecondEndInOneRoot) {
    const std::vector<std::vector<std::vector<QString>>> everyOrder{
        {{"A", "B"}}, {{"B", "A"}}, {{"A"}, {"B"}}, {{"B"}, {"A"}}};
    const Fixed cases[] = {
        // A school's own package and its township's.
        {Family::School,
         {{school("370121002001", {{"gxj2", "5"}}), "A", 1000, {}},
          {township("370121002000", {{"370121002001", {{"gxj2", "1"}}}, {"370121002002", {{"gxj2", "2"}}}}),
           "B",
           1000,
           {}}},
         everyOrder,
         {{"370121002001", {{"gxj2", "5"}}}, {"370121002002", {{"gxj2", "2"}}}}},
        // Two townships that both hold a school: the sender is the township of the first code, and the
        // school's own township has the greater one.
        {Family::School,
         {{township("370121001000", {{"370121001001", {{"gxj2", "3"}}}, {"370121002005", {{"gxj2", "7"}}}}),
           "A",
           1000,
           {}},
          {township("370121002000", {{"370121002005", {{"gxj2", "1"}}}}), "B", 1000, {}}},
         everyOrder,
         {{"370121001001", {{"gxj2", "3"}}}, {"370121002005", {{"gxj2", "1"}}}}},
    };
    for (const Fixed& each : cases) {
        const std::vector<std::string> problems = problemsOf(each);
        EXPECT_TRUE(problems.empty()) << describe(problems);
    }
}

// After the root recodes a township's schools, the township's package with the old codes, made before it
// learned of that, brings its newer rows under the new codes and no unit beside them.
TEST(ReceiptModel, RowsUnderACodeThatTheRootReplacedGoUnderTheNewCode) {
    const QTemporaryDir folder;
    const Sender before =
        township("370121001000", {{"370121001001", {{"gxj2", "1"}}}, {"370121001002", {{"gxj2", "2"}}}});
    const Sender after =
        township("370121001000", {{"370121001001", {{"gxj2", "5"}}}, {"370121001002", {{"gxj2", "2"}}}});
    send(before, folder.path(), "P1", 1000);
    send(after, folder.path(), "P2", 2000);
    Desk receiver(Level::County, "370100000000", "370121000000");
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const auto receiveOne = [&](const QString& name) {
        const QString inbox = receiver->root().path("接收");
        QDir(inbox).removeRecursively();
        QDir().mkpath(inbox);
        ASSERT_TRUE(QFile::copy(folder.filePath(name), inbox + '/' + name));
        Listing listing(*receiver, intake, inbox);
        receive(*receiver, intake, listing.chosen());
    };
    receiveOne("P1.zip");
    upkeep::Recoding::ofPrefix(*receiver, survey::table("gxj11"), "370121001", "370121003").commit();
    receiveOne("P2.zip");
    EXPECT_EQ(shown(storedOf(*receiver, Family::School)),
              shown(std::map<QString, Figures>{{"370121003001", {{"gxj2", "5"}}},
                                               {"370121003002", {{"gxj2", "2"}}}}))
        << testing::PrintToString(reportOf(*receiver));
}

// A deletion of all of a unit's tables by hand forgets it in the ledger, so that any package, the older one
// of the same sender included, may bring it again; so does a deletion of its area.
TEST(ReceiptModel, ADeletionByHandLetsAnyPackageBringTheUnitAgain) {
    struct Case {
        Family family;
        Sender first;
        Sender second;
        QString deleted;
        std::map<QString, Figures> root;
    };
    const Case cases[] = {
        {Family::School,
         school("370121002001", {{"gxj2", "1"}}),
         school("370121002001", {{"gxj2", "2"}}),
         "370121002001",
         {{"370121002001", {{"gxj2", "1"}}}}},
        {Family::School,
         township("370121002000", {{"370121002001", {{"gxj2", "1"}}}}),
         township("370121002000", {{"370121002001", {{"gxj2", "2"}}}}),
         "370121002",
         {{"370121002001", {{"gxj2", "1"}}}}},
        {Family::County,
         county("370123000000", "1"),
         county("370123000000", "2"),
         "370123000000",
         {{"370123000000", {{"gfj2", "1"}}}}},
        {Family::County,
         district({{"370122000000", {{"gfj2", "1"}}}}),
         district({{"370122000000", {{"gfj2", "2"}}}}),
         "3701",
         {{"370122000000", {{"gfj2", "1"}}}}},
    };
    for (const Case& each : cases) {
        History history;
        history.family = each.family;
        history.receiver = each.family == Family::School ? Level::County : Level::Province;
        for (const auto& [sender, name, made] :
             {std::tuple{&each.first, "P1", 1000}, {&each.second, "P2", 2000}}) {
            history.packages[QString(name) + ".zip"] = send(*sender, history.folder->path(), name, made);
            history.made.push_back(QString(name) + ".zip");
        }
        std::vector<ReceiptRun> runs{{{"P2.zip"}}, {{"P1.zip"}}};
        runs.back().deleted = each.deleted;
        std::vector<std::string> problems;
        const std::map<QString, Figures> root = receiveRuns(history, runs, problems);
        EXPECT_TRUE(problems.empty()) << describe(problems);
        EXPECT_EQ(shown(root), shown(each.root)) << each.deleted.toStdString();
    }
}

// A package whose commit fails is not taken, and one after it in the run is judged without it: a
// single-table package of the school that the failed one would have registered is refused too.
TEST(ReceiptModel, APackageAfterAFailedCommitIsJudgedWithoutIt) {
    const QTemporaryDir folder;
    Sender sender = township("370121002000", {{"370121002001", {{"gxj2", "1"}}}});
    send(sender, folder.path(), "P1", 1000);
    sender.units["370121002001"]["gxj2"] = "5";
    send(sender, folder.path(), "G2", 2000, "gxj2");
    const auto files = std::make_shared<support::FaultyFileSystem>();
    Desk receiver(Level::County, "370100000000", "370121000000", files);
    const QString inbox = receiver->root().path("接收");
    QDir().mkpath(inbox);
    for (const char* name : {"P1.zip", "G2.zip"}) {
        ASSERT_TRUE(QFile::copy(folder.filePath(name), inbox + '/' + name));
    }
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const Listing listing(*receiver, intake, inbox);
    ASSERT_EQ(listing.ticks(), std::vector<bool>({true, true}));
    // The register is written by the first package's commit alone.
    files->arm(receiver->root().path("."), support::FaultyFileSystem::Fault::Error, 0, "gxj11");
    const Tally tally = receive(*receiver, intake, listing.chosen());
    ASSERT_TRUE(files->struck());
    EXPECT_EQ(tally.taken, 0);
    EXPECT_EQ(tally.refused, 2);
    EXPECT_TRUE(storedOf(*receiver, Family::School).empty()) << shown(storedOf(*receiver, Family::School));
    EXPECT_THAT(reportOf(*receiver), ElementsAre(StartsWith("P1.zip->未接收：无法保存"),
                                                 testing::AllOf(StartsWith("G2.zip->未接收"),
                                                                HasSubstr("(370121002001)没有登记"))));
}

// A receiver's inbox of one file out of `folder`.
Tally receiveOnly(Desk& receiver, const QString& folder, const QString& name, const Intake& intake) {
    const QString inbox = receiver->root().path("接收");
    QDir(inbox).removeRecursively();
    QDir().mkpath(inbox);
    EXPECT_TRUE(QFile::copy(folder + '/' + name, inbox + '/' + name));
    const Listing listing(*receiver, intake, inbox);
    return receive(*receiver, intake, listing.chosen());
}

// The unconditional receive waives the withdrawals: a unit that its sender's later package withdrew comes
// back from the older one, of which nothing newer is stored.
TEST(ReceiptModel, TheUnconditionalReceiveWaivesTheWithdrawals) {
    const QTemporaryDir folder;
    send(township("370121002000", {{"370121002001", {{"gxj2", "1"}}}, {"370121002002", {{"gxj2", "2"}}}}),
         folder.path(), "P1", 1000);
    send(township("370121002000", {{"370121002001", {{"gxj2", "11"}}}}), folder.path(), "P2", 2000);
    Desk receiver(Level::County, "370100000000", "370121000000");
    const Intake whole = Intake::whole(workStudy(), Family::School);
    receiveOnly(receiver, folder.path(), "P1.zip", whole);
    EXPECT_EQ(receiveOnly(receiver, folder.path(), "P2.zip", whole).withdrawn, Units{"370121002002"});
    EXPECT_EQ(receiveOnly(receiver, folder.path(), "P1.zip", whole).taken, 0);
    EXPECT_EQ(
        receiveOnly(receiver, folder.path(), "P1.zip", Intake::unconditional(workStudy(), Family::School))
            .units,
        Units{"370121002002"});
    EXPECT_EQ(shown(storedOf(*receiver, Family::School)),
              shown(std::map<QString, Figures>{{"370121002001", {{"gxj2", "11"}}},
                                               {"370121002002", {{"gxj2", "2"}}}}));
}

// Nor does it take a code that is not twelve digits, which another program may have written: the package is
// refused, and nothing else of it happens.
TEST(ReceiptModel, TheUnconditionalReceiveRefusesACodeThatIsNotTwelveDigits) {
    const QTemporaryDir folder;
    send(township("370121002000", {{"370121002001", {{"gxj2", "1"}}}, {"370121002002", {{"gxj2", "2"}}}}),
         folder.path(), "P1", 1000);
    send(township("370121002000", {{"370121002001", {{"gxj2", "3"}}}}), folder.path(), "P2", 2000);
    Desk shorter(Level::Township, "370100000000", "370121000000");
    shorter.append("gxj11", {{"xxdm", "37012100200"}, {"xxmc", "单位"}});
    support::append(*shorter, "gxj2", wholeUnit("gxj2", "37012100200", "7"));
    replaceTables(folder.filePath("P2.zip"), *shorter);

    Desk receiver(Level::County, "370100000000", "370121000000");
    receiveOnly(receiver, folder.path(), "P1.zip", Intake::whole(workStudy(), Family::School));
    const std::map<QString, Figures> before = storedOf(*receiver, Family::School);
    const Tally tally =
        receiveOnly(receiver, folder.path(), "P2.zip", Intake::unconditional(workStudy(), Family::School));
    EXPECT_EQ(tally.taken, 0) << testing::PrintToString(reportOf(*receiver));
    EXPECT_EQ(shown(storedOf(*receiver, Family::School)), shown(before));
}

// A supervisor register's single-table bar takes the sender's own unit and those below it, and of its
// superiors only those that we lack: the list counts, and the receipt brings, only what it takes.
TEST(ReceiptModel, ASupervisorRegistersBarCountsOnlyWhatItTakes) {
    struct Case {
        std::vector<QString> ours;
        Codes units;
        Codes replaced;
    };
    const Case cases[] = {
        {{"370100000000", "370102000000"}, {"370102000000", "370102001000"}, {"370102000000"}},
        {{"370102001000"}, {"370100000000", "370102000000", "370102001000"}, {"370102001000"}},
    };
    const survey::TableDef& supervisors = survey::supervisorRegister();
    for (const Case& each : cases) {
        Desk county(Level::County, "370100000000", "370102000000");
        for (const char* code : {"370100000000", "370102000000", "370102001000"}) {
            county.append(supervisors.code, {{"distcode", code}, {"distname", "县里的写法"}});
        }
        Desk district(Level::District, "370100000000", "370102000000");
        for (const QString& code : each.ours) {
            district.append(supervisors.code, {{"distcode", code}, {"distname", "市里的写法"}});
        }
        const QString inbox = district->root().path("接收");
        Sending::single(*county, supervisors).write(inbox);
        const Intake intake = Intake::single(supervisors);
        Listing listing(*district, intake, inbox);
        ASSERT_EQ(listing.offers().size(), 1U);
        const Offer& offer = listing.offers().front();
        EXPECT_EQ(offer.refusal, "");
        EXPECT_EQ(offer.judgement.units, each.units);
        EXPECT_EQ(offer.units, std::ssize(each.units));
        EXPECT_EQ(offer.replaced, each.replaced);
        const Tally tally = receive(*district, intake, listing.chosen());
        EXPECT_EQ(tally.units, each.units);
        std::map<QString, QString> names;
        for (const store::RecordView row : district->open(supervisors).ordered()) {
            if (row.text("distcode").startsWith("3701")) {
                names[row.text("distcode")] = row.text("distname");
            }
        }
        const bool lacked = std::ranges::find(each.ours, QString("370100000000")) == each.ours.end();
        EXPECT_EQ(names, (std::map<QString, QString>{{"370100000000", lacked ? "县里的写法" : "市里的写法"},
                                                     {"370102000000", "县里的写法"},
                                                     {"370102001000", "县里的写法"}}));
    }
}

}  // namespace
}  // namespace morvel::exchange
