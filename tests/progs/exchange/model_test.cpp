// Histories of sendings received in every order and split, against the receipt's rule (model.h), which works
// the root out straight from the set of packages taken. After each run every cell of every table of the
// family, the register's included, is the model's, and the list and the tally say what the rule fixes of that
// run.
//
// A fixed set of seeds runs with the other tests. MORVEL_MODEL_SEED=<seed> replays one;
// MORVEL_MODEL_SECONDS=<n> runs fresh seeds for that long and prints MORVEL_MODEL_SEED=<seed> for each
// history that fails (scripts/model).
#include <zlib.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <numeric>

#include "progs/exchange/archive.h"
#include "progs/exchange/assessment.h"
#include "progs/exchange/exchange_fixture.h"
#include "progs/exchange/model.h"
#include "progs/registers/register_entry.h"
#include "progs/registers/unit_data.h"
#include "progs/upkeep/recoding.h"
#include "progs/upkeep/removal.h"
#include "store/file_system.h"
#include "support/faulty_file_system.h"
#include "survey/area_code.h"
#include "survey/definitions.h"
#include "survey/refusal.h"
#include "survey/register_def.h"

namespace morvel::exchange {
namespace {

using model::Codes;
using model::ModelBar;
using model::ModelDeletion;
using model::ModelEvent;
using model::ModelFamily;
using model::ModelPackage;
using model::ModelRenumbering;
using model::ModelTaking;
using model::ModelTyping;
using model::Outcome;
using model::Root;
using model::Rows;
using model::Stamp;
using testing::AllOf;
using testing::Each;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// A user of the program at a level, in the district and county given.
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

// Where packages go: a receiver of a family's tables of a kind, and the tables that its senders fill.
struct World {
    const survey::Kind* kind;
    Family family;  // of the receiver's whole bar
    Level receiver;
    QString district;
    QString county;
    std::vector<QString> filled;  // besides the register

    const survey::TableDef& unitRegister() const {
        return family == Family::Other ? survey::supervisorRegister() : survey::registerOf(*kind, family);
    }
};

const World& schools(const char* kind) {
    static const World work{&survey::kind("gd"), Family::School, Level::County,
                            "370100000000",      "370121000000", {"gxj2", "gxj99"}};
    static const World primary{&survey::kind("xx"), Family::School, Level::County,
                               "370100000000",      "370121000000", {"xxj2", "xxj31"}};
    return QString(kind) == "gd" ? work : primary;
}

const World& counties() {
    static const World world{&survey::kind("gd"), Family::County, Level::Province,
                             "370100000000",      "370121000000", {"gfj2"}};
    return world;
}

const World& otherPersonnel(Level receiver) {
    static const World district{&survey::kind("xx"), Family::Other,  Level::District,
                                "370100000000",      "370121000000", {"jyjf_县", "jyjf_乡"}};
    static const World county{&survey::kind("xx"), Family::Other,  Level::County,
                              "370100000000",      "370121000000", {"jyjf_乡"}};
    return receiver == Level::District ? district : county;
}

// What a sender sends.
enum class Contents {
    Complete,        // its family's tables with the register
    Single,          // one table, the register's alone included
    Converted,       // comprehensive tables converted into the sender's county tables
    Comprehensive,   // comprehensive tables, taken as county tables
    OtherPersonnel,  // the other-personnel tables with their units' supervisor records
    Supervisors,     // the supervisor register
};

// One who sends: what its register and tables hold now, unit by unit, by the receiver's tables; the figure of
// a register is the unit's name.
using Figures = std::map<QString, QString>;

struct Sender {
    Level level;
    QString code;
    QString district;
    QString county;
    std::vector<QString> candidates;   // units that it may register
    std::map<QString, Figures> units;  // now
};

const QDateTime& epoch() {
    static const QDateTime start = QDateTime::fromString("2005-10-08T01:00:00.000Z", Qt::ISODateWithMs);
    return start;
}

// A row as the model keeps it: the values of the fields of `target`, as the receiver's table has them.
QString rowText(const store::RecordView& row, const QStringList& fields) {
    QStringList values;
    for (const QString& name : fields) {
        const store::Field* field = row.schema().find(name);
        values << (field ? row.text(*field) : QString());
    }
    return values.join('|');
}

QStringList fieldsOf(survey::Session& session, const survey::TableDef& table) {
    QStringList names;
    for (const store::Field& field : session.open(table).schema().fields()) {
        names << field.name;
    }
    return names;
}

// Unit → its rows of `source` as they would stand in `target`.
std::map<QString, Rows> rowsOf(survey::Session& session, const survey::TableDef& source,
                               const survey::TableDef& target) {
    const QStringList fields = fieldsOf(session, target);
    std::map<QString, Rows> units;
    for (const store::RecordView row : session.open(source).ordered()) {
        units[row.text(source.codeField())] << rowText(row, fields);
    }
    for (auto& [unit, rows] : units) {
        rows.sort();
    }
    return units;
}

// Every table of the family as it stands.
Root rootOf(survey::Session& session, const ModelFamily& family) {
    Root root;
    for (const QString& code : family.tables) {
        const survey::TableDef& table = survey::table(code);
        if (std::map<QString, Rows> units = rowsOf(session, table, table); !units.empty()) {
            root[code] = std::move(units);
        }
    }
    return root;
}

ModelFamily familyOf(const World& world) {
    Desk desk(world.receiver, world.district, world.county);
    ModelFamily family{world.unitRegister().code, {}};
    for (const survey::TableDef* table : registers::registerAndTables(*desk, world.unitRegister())) {
        family.tables.push_back(table->code);
    }
    return family;
}

void fill(Desk& desk, const QString& table, const QString& unit, const QString& figure) {
    std::vector<support::Values> rows = wholeUnit(table, unit, figure);
    if (rows.size() > 1) {
        rows.back().emplace_back("x1", QString::number(figure.toInt() * 2));
    }
    support::append(*desk, table, rows);
}

// The unit's name in its register: the register's figure.
QString nameIn(const Figures& figures, const QString& unitRegister) {
    const auto name = figures.find(unitRegister);
    return name == figures.end() ? QString() : name->second;
}

void enrol(Desk& desk, const survey::TableDef& unitRegister, const QString& unit, const QString& name) {
    desk.append(unitRegister.code, {{unitRegister.codeField(), unit},
                                    {unitRegister.hasSchools() ? "xxmc" : "distname", "单位" + name}});
}

// The sender's package as the program's own sending makes it, as `folder/name.zip`, made `made` milliseconds
// after the epoch, and the model's package beside it.
ModelPackage send(const World& world, const Sender& sender, const QString& folder, const QString& name,
                  qint64 made, Contents contents, const QString& table = {}) {
    Desk desk(sender.level, sender.district, sender.county);
    const survey::TableDef& unitRegister = world.unitRegister();
    const survey::TableDef& supervisors = survey::supervisorRegister();
    ModelPackage package{name + ".zip"};
    if (contents == Contents::Converted || contents == Contents::Comprehensive) {
        const survey::TableDef& sums = survey::twinOf(unitRegister, Family::Comprehensive);
        for (const auto& [unit, figures] : sender.units) {
            desk.append(sums.code, {{sums.codeField(), unit},
                                    {"distname", "单位" + nameIn(figures, unitRegister.code)}});
            for (const auto& [target, figure] : figures) {
                if (target != unitRegister.code) {
                    fill(desk, survey::twinOf(survey::table(target), Family::Comprehensive).code, unit,
                         figure);
                }
            }
        }
    } else if (contents == Contents::OtherPersonnel || contents == Contents::Supervisors) {
        // The sender's superiors, as every supervisor register lists them.
        if (contents == Contents::Supervisors) {
            enrol(desk, supervisors, "370100000000", "市");
        }
        for (const auto& [unit, figures] : sender.units) {
            enrol(desk, supervisors, unit, nameIn(figures, supervisors.code));
            for (const auto& [target, figure] : figures) {
                if (target != supervisors.code) {
                    fill(desk, unit == sender.code ? "jyjf" : target, unit, figure);
                }
            }
        }
    } else {
        for (const auto& [unit, figures] : sender.units) {
            enrol(desk, unitRegister, unit, nameIn(figures, unitRegister.code));
            for (const auto& [target, figure] : figures) {
                if (target != unitRegister.code) {
                    fill(desk, target, unit, figure);
                }
            }
        }
    }
    const Sending sending = [&] {
        switch (contents) {
            case Contents::Complete:
                return Sending::whole(*desk, *world.kind, world.family);
            case Contents::Single:
                return Sending::single(*desk, survey::table(table));
            case Contents::Converted:
                return Sending::converted(*desk, *world.kind);
            case Contents::Comprehensive:
                return Sending::whole(*desk, *world.kind, Family::Comprehensive);
            case Contents::OtherPersonnel:
                return Sending::otherPersonnel(*desk);
            default:
                return Sending::single(*desk, supervisors);
        }
    }();
    const QString sent = sending.manifest().sender;
    const bool ownAlone = contents == Contents::Converted || contents == Contents::Comprehensive;
    package.complete = contents == Contents::Complete || ownAlone;
    package.comprehensive = contents == Contents::Comprehensive;
    package.under = ownAlone ? sent : survey::areaPrefix(sent);
    for (const Manifest::Entry& entry : sending.manifest().tables) {
        // The table of the sender's desk that it comes from, and ours that it goes into.
        const survey::TableDef* source = entry.table;
        const survey::TableDef* target = entry.table;
        if (contents == Contents::Converted) {
            source = &survey::twinOf(*entry.table, Family::Comprehensive);
        } else if (entry.table->family == Family::Comprehensive) {
            // Those that have no county table are not taken.
            target = survey::findTable(entry.table->kind->prefix(Family::County) + entry.table->number);
            if (!target) {
                continue;
            }
        } else if (entry.table->code == "jyjf") {
            target =
                &survey::table(QString("jyjf_") + (survey::levelOf(sent) == Level::County ? "县" : "乡"));
        }
        for (auto& [unit, rows] : rowsOf(*desk, *source, *target)) {
            // Of a supervisor register, the sender's own unit and those under it; its superiors are copies,
            // and the other provinces that every one lists are no news.
            if (source != &supervisors || unit.startsWith(survey::areaPrefix(sent))) {
                package.rows[target->code][unit] = rows;
            } else if (sent.startsWith(survey::areaPrefix(unit))) {
                package.superiors[target->code][unit] = rows;
            }
        }
    }
    const QString path = folder + '/' + package.name;
    EXPECT_TRUE(QFile::rename(sending.write(desk->root().path("上报")), path));
    restamp(path, epoch().addMSecs(made));
    const QByteArray bytes = support::readFile(path);
    package.stamp = {
        made, sent,
        static_cast<quint32>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size()))};
    return package;
}

// A run: the packages handed over, those of them that the clerk ticks, the bar, and a deletion by hand before
// it.
struct ReceiptRun {
    std::vector<QString> files;
    std::set<QString> unticked;
    ModelBar bar = ModelBar::Whole;
    QString single;  // the table of a single-table bar
    std::optional<ModelDeletion> deletion;
    // Then a renumbering here, or a code registered here by hand, which the program may refuse.
    std::optional<ModelRenumbering> renumbering;
    QString typed;
};

std::string shown(const std::vector<ReceiptRun>& runs) {
    std::string text;
    for (const ReceiptRun& run : runs) {
        text += '[';
        if (run.deletion) {
            const char* reach[] = {"unit ", "tables of ", "area "};
            text += "delete " + std::string(reach[static_cast<int>(run.deletion->reach)]) +
                    run.deletion->code.toStdString() + "; ";
        }
        if (run.renumbering) {
            text += "renumber " + run.renumbering->from.toStdString() + " as " +
                    run.renumbering->to.toStdString() + "; ";
        }
        if (!run.typed.isEmpty()) {
            text += "register " + run.typed.toStdString() + "; ";
        }
        for (const QString& file : run.files) {
            text += QFileInfo(file).baseName().toStdString() + (run.unticked.contains(file) ? "- " : " ");
        }
        if (run.bar == ModelBar::Single) {
            text += "bar " + run.single.toStdString();
        } else if (run.bar == ModelBar::Unconditional) {
            text += "unconditional";
        }
        text += ']';
    }
    return text;
}

std::string shown(const Codes& codes) {
    return codesOf(codes).toStdString();
}

// Every cell in which two roots part, unit by unit: the rows that one has and the other lacks.
std::vector<std::string> differences(const Root& stored, const Root& expected) {
    std::vector<std::string> found;
    std::set<QString> tables;
    for (const Root* root : {&stored, &expected}) {
        for (const auto& [table, units] : *root) {
            tables.insert(table);
        }
    }
    const auto rowsIn = [](const Root& root, const QString& table, const QString& unit) {
        const auto units = root.find(table);
        if (units == root.end()) {
            return Rows();
        }
        const auto rows = units->second.find(unit);
        return rows == units->second.end() ? Rows() : rows->second;
    };
    for (const QString& table : tables) {
        Codes units;
        for (const Root* root : {&stored, &expected}) {
            if (const auto found = root->find(table); found != root->end()) {
                for (const auto& [unit, rows] : found->second) {
                    units.insert(unit);
                }
            }
        }
        for (const QString& unit : units) {
            const Rows has = rowsIn(stored, table, unit);
            const Rows wants = rowsIn(expected, table, unit);
            if (has == wants) {
                continue;
            }
            std::string line = (table + ' ' + unit).toStdString() + ": stored " + std::to_string(has.size()) +
                               " rows, the rule " + std::to_string(wants.size());
            for (qsizetype row = 0; row < std::max(has.size(), wants.size()); ++row) {
                const QString one = row < has.size() ? has[row] : "-";
                const QString other = row < wants.size() ? wants[row] : "-";
                if (one != other) {
                    line += "; first apart: " + one.toStdString() + " / " + other.toStdString();
                    break;
                }
            }
            found.push_back(line);
        }
    }
    return found;
}

// The units that a package brings, whose rows stand from it after the receipt: at least where they differ
// from what stood, at most wherever they stand from it, also where they did before.
struct Brought {
    Codes least;
    Codes most;
};

Brought broughtBy(const QString& package, const Outcome& before, const Outcome& after) {
    const auto sourceIn = [](const Outcome& outcome, const QString& table, const QString& unit) {
        const auto units = outcome.source.find(table);
        return units == outcome.source.end() || !units->second.contains(unit) ? QString()
                                                                              : units->second.at(unit);
    };
    const auto rowsIn = [](const Outcome& outcome, const QString& table, const QString& unit) {
        const auto units = outcome.rows.find(table);
        return units == outcome.rows.end() || !units->second.contains(unit) ? Rows() : units->second.at(unit);
    };
    Brought brought;
    for (const auto& [table, units] : after.source) {
        for (const auto& [unit, from] : units) {
            if (from != package) {
                continue;
            }
            brought.most.insert(unit);
            if (sourceIn(before, table, unit) != package &&
                rowsIn(before, table, unit) != rowsIn(after, table, unit)) {
                brought.least.insert(unit);
            }
        }
    }
    return brought;
}

// Units that had rows and have none.
Codes goneBetween(const Outcome& before, const Outcome& after) {
    Codes gone;
    for (const auto& [table, units] : before.rows) {
        for (const auto& [unit, rows] : units) {
            if (!after.hasRows(unit)) {
                gone.insert(unit);
            }
        }
    }
    return gone;
}

bool within(const Units& units, const Brought& bounds) {
    return std::ranges::includes(units, bounds.least) && std::ranges::includes(bounds.most, units);
}

// Whether the bar takes anything of the package: a unit of its area in a table that the bar takes.
bool takes(const World& world, const ModelPackage& package, const ReceiptRun& run) {
    if (run.bar == ModelBar::Single) {
        return !package.comprehensive && package.rows.contains(run.single);
    }
    // The other-personnel bar does not take a supervisor register alone.
    if (world.family == Family::Other) {
        return std::ranges::any_of(
            package.rows, [&](const auto& table) { return table.first != world.unitRegister().code; });
    }
    return !package.rows.empty();
}

// A receiver, and the events that the rule works its root out of.
class Receipt {
public:
    // `typed`: units registered and typed in here before any receipt.
    Receipt(const World& world, const ModelFamily& family, const std::map<QString, ModelPackage>& packages,
            const QString& folder, const std::map<QString, Figures>& typed)
        : world_(world),
          family_(family),
          packages_(packages),
          folder_(folder),
          desk_(world.receiver, world.district, world.county) {
        for (const auto& [unit, figures] : typed) {
            enrol(desk_, world.unitRegister(), unit, nameIn(figures, world.unitRegister().code));
            for (const auto& [table, figure] : figures) {
                if (table != world.unitRegister().code) {
                    fill(desk_, table, unit, figure);
                }
            }
        }
        before_ = rootOf(*desk_, family);
    }

    // Takes a run as the receiving form does, and says every way in which the program and the rule part.
    void take(const ReceiptRun& run, std::vector<std::string>& problems) {
        if (run.deletion) {
            const ModelDeletion& deletion = *run.deletion;
            const survey::TableList tables =
                deletion.reach == ModelDeletion::Reach::Tables
                    ? registers::tablesUnder(*desk_, world_.unitRegister())
                    : registers::registerAndTables(*desk_, world_.unitRegister());
            upkeep::Removal(*desk_, tables,
                            deletion.reach == ModelDeletion::Reach::Area
                                ? upkeep::recordsOfArea(deletion.code)
                                : upkeep::recordsOfUnit(deletion.code))
                .commit();
            events_.push_back(deletion);
        }
        if (run.renumbering) {
            renumber(*run.renumbering);
        }
        if (!run.typed.isEmpty()) {
            type(run.typed);
        }
        const Outcome before = model::rootAfter(family_, before_, events_);
        if (const std::vector<std::string> apart = differences(rootOf(*desk_, family_), before.rows);
            !apart.empty()) {
            problems.push_back("after the deletion, renumbering or registration by hand: " + apart.front());
        }

        const QString inbox = desk_->root().path("接收");
        QDir(inbox).removeRecursively();
        QDir().mkpath(inbox);
        for (const QString& file : run.files) {
            EXPECT_TRUE(QFile::copy(folder_ + '/' + file, inbox + '/' + file));
        }
        const Intake intake = run.bar == ModelBar::Single ? Intake::single(survey::table(run.single))
                              : run.bar == ModelBar::Unconditional
                                  ? Intake::unconditional(*world_.kind, world_.family)
                              : world_.family == Family::Other ? Intake::otherPersonnel()
                                                               : Intake::whole(*world_.kind, world_.family);
        Listing listing(*desk_, intake, inbox);
        std::vector<bool> ticks;
        for (const Offer& offer : listing.offers()) {
            ticks.push_back(!run.unticked.contains(offer.name()));
        }
        listing.tick(ticks);
        // What the list keeps of its judgements between ticks gives what a judgement afresh gives, whichever
        // ticks came before: those it opened with, or none and then each in turn from the last.
        {
            Listing turned(*desk_, intake, inbox);
            std::vector<bool> through(ticks.size(), false);
            turned.tick(through);
            for (std::size_t k = ticks.size(); k-- > 0;) {
                through[k] = ticks[k];
                turned.tick(through);
            }
            std::vector<Judgement> kept;
            for (const Offer& offer : listing.offers()) {
                kept.push_back(offer.judgement);
            }
            listing.rejudge();
            for (std::size_t index = 0; index < listing.offers().size(); ++index) {
                const Offer& offer = listing.offers()[index];
                if (!(kept[index] == offer.judgement) ||
                    !(turned.offers()[index].judgement == offer.judgement)) {
                    problems.push_back(offer.name().toStdString() + " judged otherwise after other ticks");
                }
            }
        }

        // The takings of the run, as a set.
        std::vector<ModelEvent> events = events_;
        std::vector<const ModelPackage*> taken;
        int refused = 0;
        for (std::size_t index = 0; index < listing.offers().size(); ++index) {
            const Offer& offer = listing.offers()[index];
            const ModelPackage& package = packages_.at(offer.name());
            const bool accepted = takes(world_, package, run);
            if (offer.refusal.isEmpty() != accepted) {
                problems.push_back(offer.name().toStdString() +
                                   (accepted
                                        ? " refused by the list: " + offer.refusal.toStdString()
                                        : " taken by the list, though it holds nothing that the bar takes"));
            }
            refused += accepted ? 0 : 1;
            if (listing.isTicked(index) != (ticks[index] && accepted)) {
                problems.push_back(offer.name().toStdString() +
                                   (listing.isTicked(index) ? " ticked" : " not ticked"));
            }
            if (ticks[index] && accepted) {
                events.push_back(ModelTaking{&package, run.bar, run.single, runs_});
                taken.push_back(&package);
            }
        }
        const Outcome after = model::rootAfter(family_, before_, events);
        const Codes gone = goneBetween(before, after);

        // The list judges the ticked packages together, and one that is not ticked as if it were ticked too.
        Units listWithdraws;
        for (std::size_t index = 0; index < listing.offers().size(); ++index) {
            const Offer& offer = listing.offers()[index];
            if (!offer.refusal.isEmpty()) {
                continue;
            }
            const ModelPackage& package = packages_.at(offer.name());
            Outcome judged = after;
            Codes goneThen = gone;
            if (!listing.isTicked(index)) {
                std::vector<ModelEvent> with = events;
                with.push_back(ModelTaking{&package, run.bar, run.single, runs_});
                judged = model::rootAfter(family_, before_, with);
                goneThen = goneBetween(before, judged);
            } else {
                listWithdraws.insert(offer.judgement.withdrawn.begin(), offer.judgement.withdrawn.end());
            }
            const Brought bounds = broughtBy(package.name, before, judged);
            if (!within(offer.judgement.units, bounds)) {
                problems.push_back(offer.name().toStdString() + " brings " + shown(offer.judgement.units) +
                                   " by the list; by the rule at least " + shown(bounds.least) +
                                   ", at most " + shown(bounds.most));
            }
            if (!std::ranges::includes(goneThen, offer.judgement.withdrawn)) {
                problems.push_back(offer.name().toStdString() + " withdraws " +
                                   shown(offer.judgement.withdrawn) +
                                   " by the list; by the rule these go: " + shown(goneThen));
            }
        }
        if (listWithdraws != gone) {
            problems.push_back("the ticked packages withdraw " + shown(listWithdraws) + " by the list, " +
                               shown(gone) + " by the rule");
        }

        const Tally tally = receive(*desk_, intake, listing.chosen());
        events_ = events;
        ++runs_;
        // What is refused is refused, or offered as not for this bar.
        if (tally.taken != std::ssize(taken) || tally.refused + tally.unchosen != refused) {
            problems.push_back("the receipt took " + std::to_string(tally.taken) + " and refused " +
                               std::to_string(tally.refused + tally.unchosen) + ", the rule takes " +
                               std::to_string(taken.size()) + " and refuses " + std::to_string(refused));
        }
        Brought bounds;
        for (const ModelPackage* package : taken) {
            const Brought each = broughtBy(package->name, before, after);
            bounds.least.insert(each.least.begin(), each.least.end());
            bounds.most.insert(each.most.begin(), each.most.end());
        }
        if (!within(tally.units, bounds)) {
            problems.push_back("the receipt brought " + shown(tally.units) + "; by the rule at least " +
                               shown(bounds.least) + ", at most " + shown(bounds.most));
        }
        if (tally.withdrawn != gone) {
            problems.push_back("the receipt deleted " + shown(tally.withdrawn) + ", the rule " + shown(gone));
        }
        // Each file's line says whether it was taken.
        const std::vector<std::string> report = reportOf(*desk_);
        for (const Offer& offer : listing.chosen()) {
            const std::string name = offer.name().toStdString() + "->";
            const bool took = std::ranges::any_of(
                taken, [&](const ModelPackage* each) { return each->name == offer.name(); });
            const auto line =
                std::ranges::find_if(report, [&](const std::string& each) { return each.starts_with(name); });
            if (line == report.end() || line->starts_with(name + "已接收") != took) {
                problems.push_back("the report says " +
                                   (line == report.end() ? "nothing of " + name : *line));
            }
        }
        for (const std::string& apart : differences(rootOf(*desk_, family_), after.rows)) {
            problems.push_back(apart);
        }
    }

    Root stored() { return rootOf(*desk_, family_); }
    Desk& desk() { return desk_; }

private:
    // As the bars do it, where they can: a single code must be registered, and no new code in use. Once one
    // is refused, the steps after it are not taken, which would move units onto codes that others send
    // under.
    void renumber(const ModelRenumbering& renumbering) {
        if (renumberingRefused_) {
            return;
        }
        const survey::TableDef& unitRegister = world_.unitRegister();
        ModelRenumbering done = renumbering;
        done.when = epoch().msecsTo(QDateTime::currentDateTimeUtc());
        try {
            (renumbering.from.size() == survey::kCodeLength
                 ? upkeep::Recoding::ofUnit(*desk_, unitRegister, renumbering.from, renumbering.to)
                 : upkeep::Recoding::ofPrefix(*desk_, unitRegister, renumbering.from, renumbering.to))
                .commit();
            events_.push_back(done);
        } catch (const Refusal& refusal) {
            renumberingRefused_ = true;
            if (!qgetenv("MORVEL_MODEL_SEED").isEmpty()) {
                std::cout << "  refused: " << refusal.message().toStdString() << '\n';
            }
        }
    }

    // A code that a renumbering freed, registered again in the register editor, with a figure typed in.
    void type(const QString& unit) {
        const survey::TableDef& unitRegister = world_.unitRegister();
        const Root now = rootOf(*desk_, family_);
        const bool freed = std::ranges::any_of(events_, [&](const ModelEvent& event) {
            const auto* renumbering = std::get_if<ModelRenumbering>(&event);
            return renumbering && renumbering->from == unit;
        });
        if (!freed ||
            std::ranges::any_of(now, [&](const auto& table) { return table.second.contains(unit); })) {
            return;
        }
        registers::RegisterEntry(*desk_, survey::registerDef(unitRegister), unit).save();
        fill(desk_, world_.filled.front(), unit, "77");
        ModelTyping typing{unit, {}};
        for (const auto& [table, units] : rootOf(*desk_, family_)) {
            if (const auto rows = units.find(unit); rows != units.end()) {
                typing.rows[table] = rows->second;
            }
        }
        events_.push_back(typing);
    }

    const World& world_;
    const ModelFamily& family_;
    const std::map<QString, ModelPackage>& packages_;
    QString folder_;
    Desk desk_;
    Root before_;  // as it stood before any receipt
    std::vector<ModelEvent> events_;
    int runs_ = 0;  // receipts taken
    bool renumberingRefused_ = false;
};

// A history: its packages, in the order in which they were made.
struct History {
    const World* world;
    ModelFamily family;
    std::map<QString, ModelPackage> packages;
    std::vector<QString> made;         // the file names, oldest first
    std::map<QString, Figures> typed;  // by the receiver, before any receipt
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();

    void add(const Sender& sender, const QString& name, qint64 at, Contents contents,
             const QString& table = {}) {
        ModelPackage package = send(*world, sender, folder->path(), name, at, contents, table);
        made.push_back(package.name);
        packages[package.name] = std::move(package);
    }
};

// The end of a fixed case: a unit's figure in a table.
struct Figure;
void checkFigures(survey::Session& session, const Root& rule, const std::vector<Figure>& end,
                  const std::string& runs, std::vector<std::string>& problems);

// Takes the runs into a new receiver, and then everything once more; says where the program and the rule
// part, and where the figures of `end` do not stand after the runs.
void receiveRuns(const History& history, std::vector<ReceiptRun> runs, std::vector<std::string>& problems,
                 const std::vector<Figure>* end = nullptr) {
    const std::string arranged = shown(runs);
    // The rule's root after the runs, whatever the program did.
    std::vector<ModelEvent> events;
    for (int index = 0; index < std::ssize(runs); ++index) {
        const ReceiptRun& run = runs[index];
        if (run.deletion) {
            events.push_back(*run.deletion);
        }
        if (run.renumbering) {
            events.push_back(*run.renumbering);
        }
        for (const QString& file : run.files) {
            const ModelPackage& package = history.packages.at(file);
            if (!run.unticked.contains(file) && takes(*history.world, package, run)) {
                events.push_back(ModelTaking{&package, run.bar, run.single, index});
            }
        }
    }
    const std::size_t count = runs.size();
    runs.push_back({history.made});
    if (history.world->family == Family::Other) {
        runs.push_back({history.made, {}, ModelBar::Single, survey::supervisorRegister().code});
    }
    Receipt receipt(*history.world, history.family, history.packages, history.folder->path(), history.typed);
    const Root before = receipt.stored();
    bool parted = false;
    for (std::size_t run = 0; run < runs.size() && !parted; ++run) {
        std::vector<std::string> found;
        receipt.take(runs[run], found);
        for (const std::string& problem : found) {
            problems.push_back(shown(runs) + " run " + std::to_string(run + 1) + ": " + problem);
        }
        parted = !found.empty();
        if (end && run + 1 == count) {
            checkFigures(*receipt.desk(), model::rootAfter(history.family, before, events).rows, *end,
                         arranged, problems);
        }
    }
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
    template <typename T>
    void shuffle(std::vector<T>& items) {
        for (std::size_t index = items.size(); index > 1; --index) {
            std::swap(items[index - 1], items[below(static_cast<int>(index))]);
        }
    }

private:
    QRandomGenerator random_;
};

// The senders of a world: townships and their schools into a county; districts and counties into a province;
// counties with their townships' other personnel into a district.
std::vector<Sender> sendersOf(const World& world) {
    std::vector<Sender> senders;
    if (world.family == Family::School) {
        for (const QString township : {"370121001000", "370121002000"}) {
            Sender& sender = senders.emplace_back(Level::Township, township, world.district, world.county);
            for (int school = 1; school <= 3; ++school) {
                sender.candidates.push_back(township.left(9) + QString("%1").arg(school, 3, 10, QChar('0')));
            }
            // A school of the other township's, outside its branch but in its area.
            sender.candidates.push_back(township == "370121001000" ? "370121002003" : "370121001003");
        }
        for (const QString school : {"370121001001", "370121002002", "370121001003"}) {
            senders.push_back({Level::School, school, world.district, world.county, {school}});
        }
    } else if (world.family == Family::County) {
        senders.push_back({Level::District,
                           "370100000000",
                           "370100000000",
                           "370121000000",
                           {"370121000000", "370122000000", "370123000000"}});
        senders.push_back({Level::District,
                           "370200000000",
                           "370200000000",
                           "370201000000",
                           {"370201000000", "370202000000"}});
        for (const QString county : {"370122000000", "370123000000", "370201000000"}) {
            senders.push_back({Level::County, county, county.left(4) + "00000000", county, {county}});
        }
    } else {
        senders.push_back({Level::County,
                           "370121000000",
                           "370100000000",
                           "370121000000",
                           {"370121001000", "370121002000"}});
        senders.push_back({Level::County, "370122000000", "370100000000", "370122000000", {"370122001000"}});
    }
    return senders;
}

const World& worldOf(Dice& dice) {
    const int roll = dice.below(100);
    return roll < 30   ? schools("gd")
           : roll < 55 ? schools("xx")
           : roll < 80 ? counties()
                       : otherPersonnel(Level::District);
}

// What the sender sends this time.
Contents contentsOf(const World& world, const Sender& sender, Dice& dice) {
    const int roll = dice.below(100);
    if (world.family == Family::Other) {
        return roll < 65 ? Contents::OtherPersonnel : Contents::Supervisors;
    }
    if (sender.level == Level::County) {
        return roll < 50 ? Contents::Converted : Contents::Comprehensive;
    }
    return roll < (sender.level == Level::School ? 70 : 55) ? Contents::Complete : Contents::Single;
}

// A history of edits, additions, removals and sendings.
History historyOf(quint64 seed) {
    Dice dice(seed);
    History history{&worldOf(dice)};
    const World& world = *history.world;
    history.family = familyOf(world);
    const QString unitRegister = world.unitRegister().code;
    std::vector<Sender> senders = sendersOf(world);
    const auto figure = [&] { return QString::number(1 + dice.below(999)); };
    // The tables that a unit may have rows in, the register first.
    const auto tablesFor = [&](const QString& unit) {
        std::vector<QString> tables{unitRegister};
        if (world.family != Family::Other) {
            tables.insert(tables.end(), world.filled.begin(), world.filled.end());
        } else {
            tables.push_back(survey::levelOf(unit) == Level::County ? "jyjf_县" : "jyjf_乡");
        }
        return tables;
    };
    // Now and then the receiver has typed in a unit that packages may hold too.
    if (world.family != Family::Other && dice.chance(30)) {
        const QString unit = dice.pick(dice.pick(senders).candidates);
        for (const QString& table : tablesFor(unit)) {
            history.typed[unit][table] = figure();
        }
    }
    for (Sender& sender : senders) {
        if (world.family == Family::Other) {
            sender.units[sender.code] = {{unitRegister, figure()}, {"jyjf_县", figure()}};
        }
    }
    qint64 made = 0;
    std::set<QString> sendersNow;  // that sent in the millisecond `made`
    const int sendings = 3 + dice.below(6);
    for (int sending = 0; sending < sendings; ++sending) {
        Sender& sender = senders[dice.below(static_cast<int>(senders.size()))];
        const Contents contents = contentsOf(world, sender, dice);
        const bool fixedUnits = sender.level == Level::County && world.family == Family::County;
        const int changes = sender.units.empty() ? 1 + dice.below(3) : dice.below(3);
        for (int change = 0; change < changes; ++change) {
            const QString& unit = dice.pick(sender.candidates);
            const std::vector<QString> tables = tablesFor(unit);
            auto held = sender.units.find(unit);
            if (held == sender.units.end()) {
                Figures& figures = sender.units[unit];
                for (const QString& table : tables) {
                    if (table == tables[0] || table == tables[1] || fixedUnits || dice.chance(60)) {
                        figures[table] = figure();
                    }
                }
            } else if (dice.chance(25) && !fixedUnits) {
                sender.units.erase(held);
            } else {
                const QString& table = dice.pick(tables);
                if (held->second.contains(table) && table != tables[0] && table != tables[1] &&
                    dice.chance(30)) {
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
        if (contents == Contents::Single) {
            single = dice.pick(tablesFor(sender.code));
            if (std::ranges::none_of(sender.units,
                                     [&](const auto& unit) { return unit.second.contains(single); })) {
                continue;
            }
        }
        // Now and then in the millisecond of the last package, by another sender.
        if (sendersNow.empty() || !dice.chance(15)) {
            made += 1 + dice.below(3) * 1000;
            sendersNow.clear();
        }
        const QString name = QString("P%1").arg(sending + 1);
        history.add(sender, name, made, contents, single);
        ModelPackage& package = history.packages.at(history.made.back());
        if (sendersNow.contains(package.stamp.sender)) {
            package.stamp.made = ++made;
            sendersNow.clear();
            restamp(history.folder->filePath(package.name), epoch().addMSecs(made));
            const QByteArray bytes = support::readFile(history.folder->filePath(package.name));
            package.stamp.checksum = static_cast<quint32>(
                crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size()));
        }
        sendersNow.insert(package.stamp.sender);
    }
    return history;
}

// The packages in a random order split into runs, some offered again in a later run, or left unticked in one
// and ticked in the next.
std::vector<ReceiptRun> arrangementOf(const History& history, Dice& dice) {
    std::vector<QString> files = history.made;
    dice.shuffle(files);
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
    for (const auto& [unit, figures] : history.typed) {
        text += "  typed here: " + unit.toStdString() + '\n';
    }
    for (const QString& name : history.made) {
        const ModelPackage& package = history.packages.at(name);
        text += "  " + name.toStdString() + " by " + package.stamp.sender.toStdString() + " at " +
                std::to_string(package.stamp.made) + (package.complete ? " complete:" : ":");
        for (const auto& [table, units] : package.rows) {
            Units codes;
            for (const auto& [unit, rows] : units) {
                codes.insert(unit);
            }
            text += ' ' + table.toStdString() + '{' + shown(codes) + '}';
        }
        text += '\n';
    }
    return text;
}

std::string describe(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text += "  " + problem + '\n';
    }
    return text;
}

// Renumberings here, for the receivers of schools and of counties: of a township or a county, one after
// another, back to an old code, a school or a county moved and its code registered again, codes swapped, and
// a code that goes round. None at times.
std::vector<ReceiptRun> renumberingsFor(const World& world, Dice& dice) {
    using Steps = std::vector<std::pair<QString, QString>>;  // a code registered where the new one is blank
    static const std::vector<Steps> schools{
        {{"370121001", "370121005"}},
        {{"370121001", "370121005"}, {"370121005", "370121007"}},
        {{"370121001", "370121005"}, {"370121005", "370121001"}},
        {{"370121001002", "370121002009"}, {"370121001002", ""}},
        {{"370121001002", "370121002009"}, {"370121002009", "370121001002"}},
        {{"370121001001", "370121001009"},
         {"370121001002", "370121001001"},
         {"370121001009", "370121001002"}},
        {{"370121001001", "370121001008"},
         {"370121001008", "370121001009"},
         {"370121001009", "370121001001"}},
        {{"370121002", "370121006"}, {"370121001003", "370121006008"}, {"370121001003", ""}},
    };
    static const std::vector<Steps> counties{
        {{"370122", "370125"}},
        {{"370122", "370125"}, {"370125", "370122"}},
        {{"370122000000", "370129000000"}, {"370122000000", ""}},
        {{"370122000000", "370129000000"},
         {"370123000000", "370122000000"},
         {"370129000000", "370123000000"}},
        {{"3701", "3708"}, {"3708", "3709"}},
    };
    const std::vector<Steps>* scripts = world.family == Family::School   ? &schools
                                        : world.family == Family::County ? &counties
                                                                         : nullptr;
    std::vector<ReceiptRun> runs;
    if (!scripts || !dice.chance(60)) {
        return runs;
    }
    for (const auto& [from, to] : dice.pick(*scripts)) {
        ReceiptRun& run = runs.emplace_back();
        if (to.isEmpty()) {
            run.typed = from;
        } else {
            run.renumbering = ModelRenumbering{from, to};
        }
    }
    return runs;
}

// Runs the history in one run, each package in a run of its own, in random splits, and once with a
// single-table bar or the unconditional receive and deletions by hand before runs; each followed by a receipt
// of everything once more.
std::vector<std::string> problemsOf(quint64 seed) {
    const History history = historyOf(seed);
    const World& world = *history.world;
    std::vector<std::string> problems;
    if (!qgetenv("MORVEL_MODEL_SEED").isEmpty()) {
        std::cout << describe(history);
    }
    Dice dice(seed * 7919 + 1);
    std::vector<std::vector<ReceiptRun>> arrangements{{ReceiptRun{history.made}}};
    std::vector<QString> files = history.made;
    dice.shuffle(files);
    arrangements.emplace_back();
    for (const QString& file : files) {
        arrangements.back().push_back({{file}});
    }
    for (int arrangement = 0; arrangement < 2; ++arrangement) {
        arrangements.push_back(arrangementOf(history, dice));
    }
    std::vector<ReceiptRun> bars = arrangementOf(history, dice);
    ReceiptRun& run = bars[dice.below(static_cast<int>(bars.size()))];
    if (world.family == Family::School && dice.chance(30)) {
        run.bar = ModelBar::Unconditional;
    } else {
        run.bar = ModelBar::Single;
        run.single =
            world.family == Family::Other ? survey::supervisorRegister().code : dice.pick(world.filled);
    }
    std::vector<QString> units;
    for (const auto& [name, package] : history.packages) {
        for (const auto& [table, rows] : package.rows) {
            for (const auto& [unit, each] : rows) {
                units.push_back(unit);
            }
        }
    }
    for (std::size_t later = 1; later < bars.size(); ++later) {
        if (dice.chance(40)) {
            ModelDeletion deletion{dice.pick(units), static_cast<ModelDeletion::Reach>(dice.below(3))};
            if (deletion.reach == ModelDeletion::Reach::Area) {
                // The township's or the county's around it, or the district's.
                const Level level = survey::levelOf(deletion.code);
                deletion.code = survey::areaPrefix(survey::unitCode(
                    deletion.code, level == Level::School ? Level::Township
                                                          : static_cast<Level>(static_cast<int>(level) - 1)));
            }
            bars[later].deletion = deletion;
        }
    }
    // Now and then codes are renumbered here between the runs, each step before a later run of its own, in
    // runs with nothing to take where there are too few.
    const std::vector<ReceiptRun> steps = renumberingsFor(world, dice);
    std::size_t place = 1;
    for (std::size_t step = 0; step < steps.size(); ++step, ++place) {
        const std::size_t room = bars.size() > place ? bars.size() - place : 0;
        if (room > steps.size() - step) {
            place += dice.below(static_cast<int>(room - (steps.size() - step) + 1));
        }
        if (place >= bars.size()) {
            bars.emplace_back();
        }
        bars[place].renumbering = steps[step].renumbering;
        bars[place].typed = steps[step].typed;
    }
    arrangements.push_back(bars);
    for (const std::vector<ReceiptRun>& runs : arrangements) {
        receiveRuns(history, runs, problems);
    }
    return problems;
}

TEST(ReceiptModel, RandomHistoriesEndAsTheRuleSays) {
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

TEST_P(FixedHistory, EndsAsTheRuleSays) {
    const std::vector<std::string> problems = problemsOf(GetParam());
    EXPECT_TRUE(problems.empty()) << "MORVEL_MODEL_SEED=" << GetParam() << ":\n" << describe(problems);
}

INSTANTIATE_TEST_SUITE_P(ReceiptModel, FixedHistory, testing::Range<quint64>(1, 21));

// Fresh seeds that once ended apart from the rule, kept for what they found: an unconditional taking taken
// again, a package that says a unit has no rows, deletions by hand of other personnel and of the supervisor
// register's units.
INSTANTIATE_TEST_SUITE_P(ReceiptModelOnceApart, FixedHistory,
                         testing::Values<quint64>(1798642272693, 1798642272703, 1798643328638, 1798643328645,
                                                  1798643328648, 1798643328655, 1798643955070, 1798643956099,
                                                  1798648310497, 1798730000368, 1798730000040, 1798659540185,
                                                  1798659546242, 1798660182527, 1798660188543,
                                                  1798660188598));

// All that the ledger tells of a unit, as one line: each package that holds it, with its tables, its flags,
// its run and its code there, and each speech that counts for it.
std::string ledgerLine(const Takings& takings, const QString& unit) {
    const UnitEvidence evidence = takings.of(unit);
    QString line = unit + ':';
    const auto named = [](const Taking& taking) {
        return QString("%1 %2 %3")
            .arg(taking.package, taking.source, taking.made.toString(Qt::ISODateWithMs));
    };
    for (const Hold& hold : evidence.holds) {
        line += QString(" [%1 %2%3%4 run %5 as %6 in %7 none in %8]")
                    .arg(named(hold.taking), hold.all ? "A" : "", hold.unconditional ? "U" : "",
                         hold.own ? "O" : "")
                    .arg(hold.seq)
                    .arg(hold.code, QStringList(hold.tables.begin(), hold.tables.end()).join(','),
                         QStringList(hold.empty.begin(), hold.empty.end()).join(','));
    }
    for (const Speech& speech : evidence.speeches) {
        line += QString(" {%1 for %2 run %3%4}")
                    .arg(named(speech.taking), speech.area)
                    .arg(speech.seq)
                    .arg(speech.own ? " own" : "");
    }
    return line.toStdString();
}

std::vector<std::string> ledgerLines(const Takings& takings, const Codes& also) {
    Codes units = takings.within({});
    units.insert(also.begin(), also.end());
    std::vector<std::string> lines{"next run " + std::to_string(takings.seq())};
    for (const auto& [old, now] : takings.recodings().entries()) {
        lines.push_back((old + '>' + now).toStdString());
    }
    for (const QString& unit : units) {
        lines.push_back(ledgerLine(takings, unit));
    }
    return lines;
}

// A receipt keeps the ledger in memory from one commit to the next, and a later run, a new process, reads it
// back from disk: what it reads is what the commits before it knew. The histories' packages go in by commits
// of their own, on their bars, the unconditional receive among them; then a township's area is deleted by
// hand and a school moved into it, which keeps what packages said of it before.
TEST(ReceiptModel, TheLedgerReadBackFromDiskIsTheOneInMemory) {
    const QString moved = "370121002009";
    bool unconditional = false;
    bool ownSums = false;
    bool keptSpeech = false;
    for (const quint64 seed : {2, 3, 4, 5, 7, 9}) {
        const History history = historyOf(seed);
        const World& world = *history.world;
        SCOPED_TRACE("seed " + std::to_string(seed));
        Desk receiver(world.receiver, world.district, world.county);
        Takings memory(receiver->store(), world.unitRegister());
        const auto compare = [&](const std::string& after) {
            EXPECT_EQ(ledgerLines(Takings(receiver->store(), world.unitRegister()), {moved}),
                      ledgerLines(memory, {moved}))
                << after;
        };
        for (std::size_t index = 0; index < history.made.size(); ++index) {
            const QString path = history.folder->filePath(history.made[index]);
            const Intake intake = world.family == Family::Other ? Intake::otherPersonnel()
                                  : world.family == Family::School && index % 2 == 1
                                      ? Intake::unconditional(*world.kind, world.family)
                                      : Intake::whole(*world.kind, world.family);
            try {
                Delivery delivery(*receiver, intake, path);
                delivery.unpack(memory.recodings());
                Assessment assessment(*receiver, intake, memory);
                assessment.judge({&delivery}, {true});
                store::Transaction transaction(receiver->store());
                assessment.stage(transaction, {path});
                transaction.commit();
            } catch (const Error&) {
                continue;  // it holds nothing that the bar takes
            }
            compare("after " + history.made[index].toStdString());
        }
        if (world.family == Family::School) {
            store::Transaction deletion(receiver->store());
            memory.forget(deletion, {"370121002"});
            deletion.commit();
            compare("after the deletion");
            store::Transaction renumbering(receiver->store());
            memory.recode(renumbering, "370121001001", moved);
            renumbering.commit();
            compare("after the renumbering");
            keptSpeech = keptSpeech || !memory.of(moved).speeches.empty();
        }
        for (const QString& unit : memory.within({})) {
            const UnitEvidence evidence = memory.of(unit);
            unconditional = unconditional || std::ranges::any_of(evidence.holds, &Hold::unconditional);
            ownSums = ownSums || std::ranges::any_of(evidence.speeches, &Speech::own);
        }
    }
    // The histories hold what the ledger must keep.
    EXPECT_TRUE(unconditional);
    EXPECT_TRUE(ownSums);
    EXPECT_TRUE(keptSpeech);
}

// The fixed cases: histories made by hand, each taken in every order of its items (six of them where there
// are more) and in three splits, then the items of `then`, then everything once more; every run must equal
// the rule, and the figures named must stand at the end.
//   "P1" the package on the whole bar, "P1@gxj2" on that table's bar, "P1!" by the unconditional receive;
//   "-u<code>", "-t<code>", "-a<digits>" a deletion by hand of a unit, of its tables, of an area;
//   "~<from>><to>" a renumbering of leading digits here.
struct FixedSending {
    Sender sender;
    QString name;
    qint64 made;
    Contents contents = Contents::Complete;
    QString table;
};

// A unit's figure in a table at the end: its first row's first column, or a register row's name; blank where
// the unit has no rows in it.
struct Figure {
    QString table;
    QString unit;
    QString figure;
};

struct FixedCase {
    const char* what;
    const World* world;
    std::vector<FixedSending> sendings;
    std::vector<QString> items;
    std::vector<QString> then;
    std::vector<Figure> end;
    std::map<QString, Figures> typed = {};  // by the receiver, before any receipt
};

void PrintTo(const FixedCase& fixed, std::ostream* out) {
    *out << fixed.what;
}

QString figureOf(survey::Session& session, const QString& code, const QString& unit) {
    const survey::TableDef& table = survey::table(code);
    for (const store::RecordView row : session.open(table).ordered()) {
        if (row.text(table.codeField()) == unit && (!table.hasField("bh") || row.text("bh") == "01")) {
            return row.text(table.hasField("bh") ? "x1" : table.hasSchools() ? "xxmc" : "distname");
        }
    }
    return {};
}

void checkFigures(survey::Session& session, const Root& rule, const std::vector<Figure>& end,
                  const std::string& runs, std::vector<std::string>& problems) {
    for (const Figure& each : end) {
        const survey::TableDef& table = survey::table(each.table);
        // The rule's, out of its rows as the table's fields joined.
        const QStringList fields = fieldsOf(session, table);
        const auto field = [&](const QString& name) { return fields.indexOf(name); };
        const int figure = field(table.hasField("bh") ? "x1" : table.hasSchools() ? "xxmc" : "distname");
        QString ruled;
        if (const auto units = rule.find(each.table);
            units != rule.end() && units->second.contains(each.unit)) {
            for (const QString& row : units->second.at(each.unit)) {
                const QStringList values = row.split('|');
                if (!table.hasField("bh") || values[field("bh")] == "01") {
                    ruled = values[figure];
                }
            }
        }
        const QString found = figureOf(session, each.table, each.unit);
        if (found != each.figure || ruled != each.figure) {
            problems.push_back(runs + " ends with " + (each.table + ' ' + each.unit).toStdString() + " \"" +
                               found.toStdString() + "\", the rule's root with \"" + ruled.toStdString() +
                               "\", not \"" + each.figure.toStdString() + '"');
        }
    }
}

// Adds the item to the runs, in a run of its own where `fresh`.
void place(std::vector<ReceiptRun>& runs, const QString& item, bool fresh) {
    if (item.startsWith('~')) {
        runs.push_back({});
        runs.back().renumbering = ModelRenumbering{item.mid(1).section('>', 0, 0), item.section('>', 1)};
        return;
    }
    if (item.startsWith('-')) {
        const char reach = item[1].toLatin1();
        runs.push_back({});
        runs.back().deletion = ModelDeletion{item.mid(2), reach == 'u'   ? ModelDeletion::Reach::Unit
                                                          : reach == 't' ? ModelDeletion::Reach::Tables
                                                                         : ModelDeletion::Reach::Area};
        return;
    }
    ModelBar bar = ModelBar::Whole;
    QString single;
    QString file = item;
    if (item.endsWith('!')) {
        bar = ModelBar::Unconditional;
        file.chop(1);
    } else if (item.contains('@')) {
        bar = ModelBar::Single;
        single = item.section('@', 1);
        file = item.section('@', 0, 0);
    }
    file += ".zip";
    const bool joins =
        !fresh && !runs.empty() &&
        ((runs.back().bar == bar && runs.back().single == single) || runs.back().files.empty());
    if (!joins) {
        runs.emplace_back();
    }
    runs.back().files.push_back(file);
    runs.back().bar = bar;
    runs.back().single = single;
}

std::vector<std::string> problemsOf(const FixedCase& fixed) {
    History history{fixed.world, familyOf(*fixed.world)};
    history.typed = fixed.typed;
    for (const FixedSending& sending : fixed.sendings) {
        history.add(sending.sender, sending.name, sending.made, sending.contents, sending.table);
    }
    std::vector<std::vector<QString>> orders;
    std::vector<QString> items = fixed.items;
    std::ranges::sort(items);
    do {
        orders.push_back(items);
    } while (std::ranges::next_permutation(items).found);
    Dice dice(orders.size());
    dice.shuffle(orders);
    orders.resize(std::min<std::size_t>(orders.size(), 6));

    std::vector<std::string> problems;
    for (const std::vector<QString>& order : orders) {
        for (int split = 0; split < 3; ++split) {
            std::vector<ReceiptRun> runs;
            for (std::size_t index = 0; index < order.size(); ++index) {
                // All in one run, each in a run of its own, or cut at random.
                place(runs, order[index], split == 1 || (split == 2 && index > 0 && dice.chance(50)));
            }
            // And one left unticked in its run and ticked in the next.
            if (split == 2 && runs.size() > 1 && !runs.front().files.empty()) {
                const QString file = runs.front().files.back();
                runs.front().unticked.insert(file);
                ReceiptRun next = runs.front();
                next.files = {file};
                next.unticked.clear();
                next.deletion.reset();
                runs.insert(runs.begin() + 1, next);
            }
            bool deleted = false;
            for (const QString& item : fixed.then) {
                place(runs, item, !deleted);
                deleted = item.startsWith('-');
            }
            receiveRuns(history, runs, problems, &fixed.end);
        }
    }
    return problems;
}

Sender township(const QString& code, std::map<QString, Figures> units) {
    return {Level::Township, code, "370100000000", "370121000000", {}, std::move(units)};
}

Sender school(const QString& code, Figures figures) {
    return {Level::School, code, "370100000000", "370121000000", {}, {{code, std::move(figures)}}};
}

Sender district(std::map<QString, Figures> units) {
    return {Level::District, "370100000000", "370100000000", "370121000000", {}, std::move(units)};
}

Sender county(const QString& code, std::map<QString, Figures> units) {
    return {Level::County, code, "370100000000", code, {}, std::move(units)};
}

// A county's other personnel, older P0 and newer P1, of the county and of one of its townships.
std::vector<FixedSending> countysOtherPersonnel() {
    return {{county("370121000000", {{"370121000000", {{"xxjdm", "甲"}, {"jyjf_县", "5"}}},
                                     {"370121001000", {{"xxjdm", "丙"}, {"jyjf_乡", "6"}}}}),
             "P0", 1000, Contents::OtherPersonnel},
            {county("370121000000", {{"370121000000", {{"xxjdm", "乙"}, {"jyjf_县", "9"}}},
                                     {"370121001000", {{"xxjdm", "丁"}, {"jyjf_乡", "7"}}}}),
             "P1", 2000, Contents::OtherPersonnel}};
}

const QString kSchool1 = "370121002001";
const QString kSchool2 = "370121002002";
const QString kTownship = "370121002000";

class FixedCases : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedCases, EndInOneRootInEveryOrderAndSplit) {
    const std::vector<std::string> problems = problemsOf(GetParam());
    EXPECT_TRUE(problems.empty()) << GetParam().what << ":\n" << describe(problems);
}

const FixedCase kCases[] = {
    // A correction refused because all it holds is newer still withdraws what it dropped: the older package
    // never brings that unit back.
    {"a township drops a school whose neighbour's own package is newer",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool2, {{"gxj2", "2"}}}}), "P2", 2000},
      {school(kSchool2, {{"gxj2", "20"}}), "SB", 3000}},
     {"P1", "P2", "SB"},
     {},
     {{"gxj2", kSchool1, ""},
      {"gxj11", kSchool1, ""},
      {"gxj2", kSchool2, "20"},
      {"gxj11", kSchool2, "单位"}}},
    {"a district drops a county whose neighbour's own package is newer",
     &counties(),
     {{district({{"370122000000", {{"gfj2", "1"}}}, {"370123000000", {{"gfj2", "3"}}}}), "P1", 1000},
      {district({{"370123000000", {{"gfj2", "3"}}}}), "P2", 2000},
      {county("370123000000", {{"370123000000", {{"gfj2", "22"}}}}), "SB", 3000, Contents::Converted}},
     {"P1", "P2", "SB"},
     {},
     {{"gfj2", "370122000000", ""}, {"gfj11", "370122000000", ""}, {"gfj2", "370123000000", "22"}}},
    // The township's newer complete package withdraws the school from every older package of its own.
    {"a school withdrawn from a register-only and a single-table package and the single-table bars",
     &schools("xx"),
     {{township(kTownship,
                {{kSchool1, {{"xxj2", "1"}, {"xxj31", "11"}}}, {kSchool2, {{"xxj2", "2"}, {"xxj31", "12"}}}}),
       "C1", 1000},
      {township(kTownship, {{kSchool1, {{"xxj11", "乙"}}}, {kSchool2, {{"xxj11", "丙"}}}}), "G11", 2000,
       Contents::Single, "xxj11"},
      {township(kTownship, {{kSchool1, {{"xxj2", "5"}}}, {kSchool2, {{"xxj2", "6"}}}}), "X2", 3000,
       Contents::Single, "xxj2"},
      {township(kTownship, {{kSchool2, {{"xxj2", "7"}, {"xxj31", "17"}}}}), "C2", 4000}},
     {"C1", "G11", "X2", "C2", "C1@xxj2", "C1@xxj31"},
     {},
     {{"xxj11", kSchool1, ""},
      {"xxj2", kSchool1, ""},
      {"xxj31", kSchool1, ""},
      {"xxj11", kSchool2, "单位"},
      {"xxj2", kSchool2, "7"},
      {"xxj31", kSchool2, "17"}}},
    // Its tables stand only where its register row stands, which its township withdrew.
    {"a school's own single table after its township withdrew it",
     &schools("gd"),
     {{township("370121001000", {{"370121001001", {{"gxj2", "1"}}}, {"370121001002", {{"gxj2", "2"}}}}), "C1",
       1000},
      {township("370121001000", {{"370121001001", {{"gxj2", "1"}}}}), "C2", 2000},
      {school("370121001002", {{"gxj2", "30"}}), "S", 3000, Contents::Single, "gxj2"}},
     {"C1", "C2", "S"},
     {},
     {{"gxj2", "370121001002", ""}, {"gxj11", "370121001002", ""}, {"gxj2", "370121001001", "1"}}},
    // Another sender's packages withdraw nothing of the school's own: the township's newer package withdraws
    // the school from its older one alone.
    {"a school's own package, then its township's with it and without it",
     &schools("gd"),
     {{school(kSchool2, {{"gxj2", "40"}, {"gxj99", "41"}}), "SA", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "50"}}}}), "C1", 2000},
      {township(kTownship, {{kSchool1, {{"gxj2", "3"}}}}), "C2", 3000}},
     {"SA", "C1", "C2"},
     {},
     {{"gxj2", kSchool2, "40"},
      {"gxj99", kSchool2, "41"},
      {"gxj11", kSchool2, "单位"},
      {"gxj2", kSchool1, "3"}}},
    // A complete package that says a unit has no rows in a table brings nothing of it there: where newer
    // packages give every table in which it has rows, it brings the unit nothing.
    {"a school's own package whose every table with rows its township's newer single tables give",
     &schools("gd"),
     {{school(kSchool1, {{"gxj2", "1"}}), "SA", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "5"}}}}), "G2", 2000, Contents::Single, "gxj2"},
      {township(kTownship, {{kSchool1, {{"gxj11", "乙"}}}}), "G11", 3000, Contents::Single, "gxj11"}},
     {"SA", "G2", "G11"},
     {},
     {{"gxj2", kSchool1, "5"}, {"gxj11", kSchool1, "单位乙"}, {"gxj99", kSchool1, ""}}},
    // Rows typed here go where a package holds them and its sender's newer package no longer does: the
    // line of the package that took them says so, and no line says more than goes.
    {"a school typed here, held by its township's older package that the newer one withdraws",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "C1", 1000},
      {township(kTownship, {{kSchool2, {{"gxj2", "4"}}}}), "C2", 2000}},
     {"C1", "C2"},
     {},
     {{"gxj11", kSchool1, ""}, {"gxj2", kSchool1, ""}, {"gxj2", kSchool2, "4"}},
     {{kSchool1, {{"gxj11", "甲"}, {"gxj2", "7"}}}}},
    // So also where its township's newer single table holds another of its tables, which goes with the
    // register row.
    {"a school typed here, held by its township's withdrawn package and by its newer single table",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "C1", 1000},
      {township(kTownship, {{kSchool2, {{"gxj2", "4"}}}}), "C2", 2000},
      {township(kTownship, {{kSchool1, {{"gxj99", "6"}}}}), "G99", 3000, Contents::Single, "gxj99"}},
     {"C1", "C2", "G99"},
     {},
     {{"gxj11", kSchool1, ""}, {"gxj2", kSchool1, ""}, {"gxj99", kSchool1, ""}, {"gxj2", kSchool2, "4"}},
     {{kSchool1, {{"gxj11", "甲"}, {"gxj2", "7"}, {"gxj99", "8"}}}}},
    {"a school typed here, one of whose tables its township's older single table held",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "5"}}}}), "G2", 1000, Contents::Single, "gxj2"},
      {township(kTownship, {{kSchool2, {{"gxj2", "2"}}}}), "C", 2000}},
     {"G2", "C"},
     {},
     {{"gxj11", kSchool1, "单位甲"}, {"gxj2", kSchool1, ""}, {"gxj99", kSchool1, "8"}},
     {{kSchool1, {{"gxj11", "甲"}, {"gxj2", "7"}, {"gxj99", "8"}}}}},
    {"a township's other personnel, older and newer",
     &otherPersonnel(Level::County),
     {{township("370121001000", {{"370121001000", {{"xxjdm", "甲"}, {"jyjf_乡", "5"}}}}), "P0", 1000,
       Contents::OtherPersonnel},
      {township("370121001000", {{"370121001000", {{"xxjdm", "乙"}, {"jyjf_乡", "8"}}}}), "P1", 2000,
       Contents::OtherPersonnel}},
     {"P0", "P1"},
     {},
     {{"jyjf_乡", "370121001000", "8"}, {"xxjdm", "370121001000", "单位乙"}}},
    {"a county's other personnel, older and newer, in every breakdown",
     &otherPersonnel(Level::District),
     countysOtherPersonnel(),
     {"P0", "P1"},
     {},
     {{"jyjf_县", "370121000000", "9"},
      {"jyjf_乡", "370121001000", "7"},
      {"xxjdm", "370121000000", "单位乙"},
      {"xxjdm", "370121001000", "单位丁"}}},
    // Deleting the tables of a unit of the supervisor register, or the unit, forgets what packages held of
    // it, as it does for schools.
    {"a county's other personnel taken back from its older package after deletions by hand",
     &otherPersonnel(Level::District),
     countysOtherPersonnel(),
     {"P0", "P1"},
     {"-t370121000000", "-u370121001000", "P0"},
     {{"jyjf_县", "370121000000", "5"},
      {"xxjdm", "370121000000", "单位甲"},
      {"jyjf_乡", "370121001000", "6"},
      {"xxjdm", "370121001000", "单位丙"}}},
    // The ways back that the lines name: a deletion forgets every package of every sender for what it
    // deletes.
    {"the unit deletion, after which the older package brings the unit back",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool2, {{"gxj2", "4"}}}}), "P2", 2000}},
     {"P1", "P2"},
     {"-u" + kSchool1, "P1"},
     {{"gxj2", kSchool1, "1"}, {"gxj11", kSchool1, "单位"}, {"gxj2", kSchool2, "4"}}},
    {"the deletion of a unit's tables, after which the older package brings the unit back",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool2, {{"gxj2", "4"}}}}), "P2", 2000}},
     {"P1", "P2"},
     {"-t" + kSchool1, "P1"},
     {{"gxj2", kSchool1, "1"}, {"gxj2", kSchool2, "4"}}},
    {"the area deletion, after which the older package brings the area back",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool2, {{"gxj2", "4"}}}}), "P2", 2000}},
     {"P1", "P2"},
     {"-a370121002", "P1"},
     {{"gxj2", kSchool1, "1"}, {"gxj2", kSchool2, "2"}}},
    // A package taken again after an area deletion speaks as one taken for the first time: it withdraws
    // the school that it dropped from its sender's older package, taken in a later run, and is taken once
    // more after that.
    {"the area deletion, after which the newer package is taken again, then the older one",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool2, {{"gxj2", "4"}}}}), "P2", 2000}},
     {"P1", "P2"},
     {"-a370121002", "P2", "P1", "P2"},
     {{"gxj2", kSchool1, ""}, {"gxj11", kSchool1, ""}, {"gxj2", kSchool2, "4"}}},
    // A school moved into an area deleted before keeps what its sender's packages said of it: the township's
    // newer package, which spoke for it, withdraws the older one that holds it, also in a later run that
    // reads the ledger back.
    {"a school typed here moved into a deleted area, then its township's older package",
     &schools("gd"),
     {{township("370121001000", {{"370121001002", {{"gxj2", "5"}}}}), "P0", 500},
      {township("370121001000", {{"370121001001", {{"gxj2", "1"}}}}), "P1", 1000}},
     {"P1"},
     {"-a370121002", "~370121001002>370121002009", "P0"},
     {{"gxj2", "370121002009", ""}, {"gxj2", "370121001001", "1"}},
     {{"370121001002", {{"gxj11", "甲"}, {"gxj2", "7"}}}}},
    {"a district's area deletion, after which its older package is taken",
     &counties(),
     {{district({{"370122000000", {{"gfj2", "1"}}}}), "P1", 1000},
      {district({{"370122000000", {{"gfj2", "2"}}}}), "P2", 2000}},
     {"P2"},
     {"-a3701", "P1"},
     {{"gfj2", "370122000000", "1"}}},
    {"a county's deletion, after which its older converted tables are taken",
     &counties(),
     {{county("370123000000", {{"370123000000", {{"gfj2", "1"}}}}), "P1", 1000, Contents::Converted},
      {county("370123000000", {{"370123000000", {{"gfj2", "2"}}}}), "P2", 2000, Contents::Converted}},
     {"P2"},
     {"-u370123000000", "P1"},
     {{"gfj2", "370123000000", "1"}}},
    // The newest package that holds a unit's table gives its rows, table by table.
    {"a correction of one table and a later single table of another",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}, {"gxj99", "9"}}}}), "C1", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "1"}, {"gxj99", "311"}}}}), "C2", 2000},
      {township(kTownship, {{kSchool1, {{"gxj2", "222"}, {"gxj99", "311"}}}}), "G3", 3000, Contents::Single,
       "gxj2"}},
     {"C1", "C2", "G3"},
     {},
     {{"gxj2", kSchool1, "222"}, {"gxj99", kSchool1, "311"}}},
    {"a township's single table withdrawn by its own later package, beside the school's own",
     &schools("gd"),
     {{school(kSchool1, {{"gxj2", "1"}}), "S", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "5"}}}}), "G", 2000, Contents::Single, "gxj2"},
      {township(kTownship, {{kSchool2, {{"gxj2", "2"}}}}), "C", 3000}},
     {"S", "G", "C"},
     {},
     {{"gxj2", kSchool1, "1"}, {"gxj2", kSchool2, "2"}}},
    {"a township's package on a single-table bar withdrawn by its own later package",
     &schools("gd"),
     {{school(kSchool1, {{"gxj2", "1"}}), "S", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "5"}}}, {kSchool2, {{"gxj2", "2"}}}}), "W", 2000},
      {township(kTownship, {{kSchool2, {{"gxj2", "2"}}}}), "C", 3000}},
     {"S", "W", "C", "W@gxj2"},
     {},
     {{"gxj2", kSchool1, "1"}, {"gxj2", kSchool2, "2"}}},
    // Of two made in the same millisecond, the one whose sender's code is greater is the newer.
    {"a school's own package and its township's in the same millisecond",
     &schools("gd"),
     {{school(kSchool1, {{"gxj2", "5"}}), "A", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "B", 1000}},
     {"A", "B"},
     {},
     {{"gxj2", kSchool1, "5"}, {"gxj2", kSchool2, "2"}}},
    {"two townships that hold a school, in the same millisecond",
     &schools("gd"),
     {{township("370121001000", {{"370121001001", {{"gxj2", "3"}}}, {"370121002005", {{"gxj2", "7"}}}}), "A",
       1000},
      {township(kTownship, {{"370121002005", {{"gxj2", "1"}}}}), "B", 1000}},
     {"A", "B"},
     {},
     {{"gxj2", "370121001001", "3"}, {"gxj2", "370121002005", "1"}}},
    // A renumbering here moves what was taken: a package under the old codes, before or after it, withdraws
    // what its sender no longer holds, under the new code; so do renumberings one after another, and back.
    {"a township renumbered here",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "11"}}}}), "P2", 2000}},
     {"P1", "P2", "~370121002>370121006"},
     {"P1"},
     {{"gxj2", "370121006001", "11"},
      {"gxj2", "370121006002", ""},
      {"gxj2", kSchool1, ""},
      {"gxj2", kSchool2, ""}}},
    {"a township renumbered twice",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "11"}}}}), "P2", 2000}},
     {"P1", "~370121002>370121006", "P2"},
     {"~370121006>370121008", "P1"},
     {{"gxj2", "370121008001", "11"}, {"gxj2", "370121008002", ""}, {"gxj2", "370121006002", ""}}},
    {"a township renumbered and back",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "11"}}}}), "P2", 2000}},
     {"P1", "~370121002>370121006", "P2"},
     {"~370121006>370121002", "P1"},
     {{"gxj2", kSchool1, "11"}, {"gxj2", kSchool2, ""}, {"gxj2", "370121006001", ""}}},
    {"a county renumbered at the province",
     &counties(),
     {{district({{"370122000000", {{"gfj2", "1"}}}, {"370123000000", {{"gfj2", "3"}}}}), "P1", 1000},
      {district({{"370122000000", {{"gfj2", "2"}}}}), "P2", 2000}},
     {"P1", "P2", "~370123>370126"},
     {"P1"},
     {{"gfj2", "370122000000", "2"}, {"gfj2", "370126000000", ""}, {"gfj2", "370123000000", ""}}},
    // A package taken by the unconditional receive is withdrawn from none.
    {"the unconditional receive of an older package",
     &schools("gd"),
     {{township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "11"}}}}), "P2", 2000}},
     {"P1", "P2"},
     {"P1!"},
     {{"gxj2", kSchool1, "11"}, {"gxj2", kSchool2, "2"}}},
    // It stays withdrawn from none, as the ledger noted it, when the school's own older package comes after.
    {"the unconditional receive of an older package, then the school's own older one",
     &schools("gd"),
     {{school(kSchool2, {{"gxj2", "30"}}), "SB", 500},
      {township(kTownship, {{kSchool1, {{"gxj2", "1"}}}, {kSchool2, {{"gxj2", "2"}}}}), "P1", 1000},
      {township(kTownship, {{kSchool1, {{"gxj2", "11"}}}}), "P2", 2000}},
     {"P1", "P2"},
     {"P1!", "SB"},
     {{"gxj2", kSchool1, "11"}, {"gxj2", kSchool2, "2"}}},
    // Rows of a school not registered here stand by the unconditional receive, and so do those of its next
    // package, on any bar.
    {"a school not registered here taken by the unconditional receive, then its newer table",
     &schools("gd"),
     {{school(kSchool1, {{"gxj2", "1"}}), "G1", 1000, Contents::Single, "gxj2"},
      {school(kSchool1, {{"gxj2", "5"}}), "G2", 2000, Contents::Single, "gxj2"}},
     {"G1!"},
     {"G2"},
     {{"gxj2", kSchool1, "5"}, {"gxj11", kSchool1, ""}}},
};

// Named by their words: "a school's own package" is ASchoolsOwnPackage.
INSTANTIATE_TEST_SUITE_P(ReceiptModel, FixedCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FixedCase>& info) {
                             std::string name;
                             bool capital = true;
                             for (const char letter : std::string(info.param.what)) {
                                 if (std::isalnum(static_cast<unsigned char>(letter))) {
                                     name += capital ? static_cast<char>(std::toupper(letter)) : letter;
                                     capital = false;
                                 } else if (letter == ' ' || letter == '-') {
                                     capital = true;
                                 }
                             }
                             return name;
                         });

// After the root recodes a township's schools, the township's package with the old codes, made before it
// learned of that, brings its newer rows under the new codes and no unit beside them.
TEST(ReceiptModel, RowsUnderACodeThatTheRootReplacedGoUnderTheNewCode) {
    const QTemporaryDir folder;
    const World& world = schools("gd");
    const Sender before =
        township("370121001000", {{"370121001001", {{"gxj2", "1"}}}, {"370121001002", {{"gxj2", "2"}}}});
    const Sender after =
        township("370121001000", {{"370121001001", {{"gxj2", "5"}}}, {"370121001002", {{"gxj2", "2"}}}});
    send(world, before, folder.path(), "P1", 1000, Contents::Complete);
    send(world, after, folder.path(), "P2", 2000, Contents::Complete);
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
    renumber(*receiver, "370121001", "370121003");
    receiveOne("P2.zip");
    EXPECT_THAT(figures(*receiver, "gxj2"), ElementsAre("370121003001=5", "370121003002=2"))
        << testing::PrintToString(reportOf(*receiver));
}

// A package whose commit fails is not taken, and those that share the commit are refused with it.
TEST(ReceiptModel, APackageAfterAFailedCommitIsRefusedWithIt) {
    const QTemporaryDir folder;
    const World& world = schools("gd");
    Sender sender = township("370121002000", {{"370121002001", {{"gxj2", "1"}}}});
    send(world, sender, folder.path(), "P1", 1000, Contents::Complete);
    sender.units["370121002001"]["gxj2"] = "5";
    send(world, sender, folder.path(), "G2", 2000, Contents::Single, "gxj2");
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
    // The two go in by one commit, which fails on the register.
    files->arm(receiver->root().path("."), support::FaultyFileSystem::Fault::Error, 0, "gxj11");
    const Tally tally = receive(*receiver, intake, listing.chosen());
    ASSERT_TRUE(files->struck());
    EXPECT_EQ(tally.taken, 0);
    EXPECT_EQ(tally.refused, 2);
    EXPECT_TRUE(rootOf(*receiver, familyOf(world)).empty());
    EXPECT_THAT(reportOf(*receiver),
                Each(AllOf(HasSubstr("->未接收：与同批的其他 1 个文件一起写入，未能接收：无法保存"),
                           HasSubstr("gxj11"))));
}

// A run of two commits with a failure between them: the second is judged against, and writes, the ledger as
// the store holds it, without the package whose commit failed. A township's package of so many schools that
// it is committed alone fails; its newer one of a single school, taken in the same run, withdraws none of
// them, as none stands.
TEST(ReceiptModel, ACommitAfterAFailedOneKnowsNothingOfIt) {
    const auto files = std::make_shared<support::FaultyFileSystem>();
    Desk receiver(Level::County, "370100000000", "370121000000", files);
    const QString inbox = receiver->root().path("接收");
    QDir().mkpath(inbox);
    const auto sent = [&](const QString& name, int schools, int figure) {
        Desk township(Level::Township, "370100000000", "370121000000");
        std::vector<support::Values> registered;
        std::vector<support::Values> rows;
        for (int school = 0; school < schools; ++school) {
            const QString code = QString::number(370121002001 + school % 900 + school / 900 * 1000);
            registered.push_back({{"xxdm", code}, {"xxmc", "单位"}});
            std::ranges::move(wholeUnit("gxj2", code, QString::number(figure)), std::back_inserter(rows));
        }
        support::append(*township, "gxj11", registered);
        support::append(*township, "gxj2", rows);
        EXPECT_TRUE(QFile::rename(Sending::whole(*township, workStudy(), Family::School).write(inbox),
                                  inbox + '/' + name));
    };
    sent("P1.zip", 2600, 1);
    sent("P2.zip", 1, 5);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const Listing listing(*receiver, intake, inbox);
    ASSERT_EQ(listing.ticks(), std::vector<bool>({true, true}));
    files->arm(receiver->root().path("."), support::FaultyFileSystem::Fault::Error, 0, "gxj11");
    const Tally tally = receive(*receiver, intake, listing.chosen());
    ASSERT_TRUE(files->struck());
    EXPECT_EQ(tally.taken, 1);
    EXPECT_EQ(tally.refused, 1);
    EXPECT_TRUE(tally.withdrawn.empty()) << shown(tally.withdrawn);
    EXPECT_THAT(reportOf(*receiver), ElementsAre(HasSubstr("->未接收：无法保存"),
                                                 AllOf(HasSubstr("->已接收"), Not(HasSubstr("删除")))));
    EXPECT_THAT(figures(*receiver, "gxj2"), ElementsAre("370121002001=5"));
    EXPECT_EQ(Takings(receiver->store(), survey::table("gxj11")).within({}), Codes({"370121002001"}));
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

// Nor does the unconditional receive take a code that is not twelve digits, which another program may have
// written: the package is refused, and nothing else of it happens.
TEST(ReceiptModel, TheUnconditionalReceiveRefusesACodeThatIsNotTwelveDigits) {
    const QTemporaryDir folder;
    const World& world = schools("gd");
    send(world,
         township("370121002000", {{"370121002001", {{"gxj2", "1"}}}, {"370121002002", {{"gxj2", "2"}}}}),
         folder.path(), "P1", 1000, Contents::Complete);
    send(world, township("370121002000", {{"370121002001", {{"gxj2", "3"}}}}), folder.path(), "P2", 2000,
         Contents::Complete);
    Desk shorter(Level::Township, "370100000000", "370121000000");
    shorter.append("gxj11", {{"xxdm", "37012100200"}, {"xxmc", "单位"}});
    support::append(*shorter, "gxj2", wholeUnit("gxj2", "37012100200", "7"));
    replaceTables(folder.filePath("P2.zip"), *shorter);

    Desk receiver(Level::County, "370100000000", "370121000000");
    receiveOnly(receiver, folder.path(), "P1.zip", Intake::whole(workStudy(), Family::School));
    const Root before = rootOf(*receiver, familyOf(world));
    const Tally tally =
        receiveOnly(receiver, folder.path(), "P2.zip", Intake::unconditional(workStudy(), Family::School));
    EXPECT_EQ(tally.taken, 0) << testing::PrintToString(reportOf(*receiver));
    EXPECT_TRUE(rootOf(*receiver, familyOf(world)) == before);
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
