// The receiving list as the clerk works it: the whole program, from a key to the painted list. Its packages
// are those of the sample province's counties as each would send its schools, to a province that holds none
// of them yet.
#include <QDir>

#include "bench.h"
#include "driver/driver.h"
#include "progs/exchange/receiving.h"
#include "progs/exchange/sending.h"
#include "store/error.h"
#include "store/transaction.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

using survey::Family;

constexpr int kCounties = 100;
const QStringList kList = {"数据管理", "学校基表数据接收", "全部学校基表数据接收"};

survey::TableList schoolTables() {
    return survey::tablesWithRegister(survey::kind("pz"), Family::School);
}

// The county's schools that `keep` lets through, as the county's user sends them.
QString sendCounty(survey::Session& province, const QString& county, const QString& folder,
                   const std::function<bool(const QString&)>& keep = {}) {
    const QTemporaryDir root;
    survey::Session sender(root.path(), store::FileSystem::unsynced());
    sender.year1().set("year1", province.year1().text("year1"));
    sender.flag1().set({{"level1", "4"},
                        {"dist1", province.flag1().text("dist1")},
                        {"dist2", county.left(4) + QString(8, '0')},
                        {"dist3", county}});
    const std::string prefix = county.left(6).toStdString();
    store::Transaction transaction(sender.store());
    for (const survey::TableDef* table : schoolTables()) {
        store::TableEdit& own = transaction.rewrite(table->path);
        for (const store::RecordView row : province.open(*table).withPrefix(prefix)) {
            if (!keep || keep(row.text("xxdm"))) {
                own.append(row);
            }
        }
    }
    transaction.commit();
    return exchange::Sending::whole(sender, survey::kind("pz"), Family::School).write(folder);
}

// The first counties of the province by their codes, with their schools.
std::vector<std::pair<QString, int>> countiesOf(survey::Session& province) {
    std::vector<std::pair<QString, int>> counties;
    for (const store::RecordView school : province.open(*schoolTables().front()).ordered()) {
        const QString county = school.text("xxdm").left(6) + "000000";
        if (counties.empty() || counties.back().first != county) {
            if (counties.size() == kCounties) {
                break;
            }
            counties.emplace_back(county, 0);
        }
        ++counties.back().second;
    }
    return counties;
}

// The counties' packages, made once for each size and shared by the benchmarks of the run.
QString countyPackages(survey::Session& province, int schools) {
    static const QTemporaryDir folders;
    const QString folder = folders.filePath(QString::number(schools));
    if (!QFileInfo::exists(folder)) {
        const QString making = folder + ".making";
        QDir().mkpath(making);
        for (const auto& [county, count] : countiesOf(province)) {
            sendCounty(province, county, making);
        }
        QDir().rename(making, folder);
    }
    return folder;
}

// A province's clerk before the list of what the counties sent.
class Clerk : public test::Driver {
public:
    Clerk(survey::Session& province, int schools) {
        enter("普通中学", "省级", "学校基表");
        session().year1().set("year1", province.year1().text("year1"));
        session().flag1().set({{"level1", "2"}, {"dist1", province.flag1().text("dist1")}});
        QDir().mkpath(inbox());
        const QDir packages(countyPackages(province, schools));
        for (const QString& name : packages.entryList(QDir::Files)) {
            QFile::copy(packages.filePath(name), inbox() + "/" + name);
        }
    }

    QString inbox() const { return folder() + "/接收"; }

    // The receipt of every package in the list, and a later package of the county with the most schools that
    // holds only its first school: its line names all the others, which it withdraws.
    void withdrawMost(survey::Session& province) {
        const auto intake = exchange::Intake::whole(survey::kind("pz"), Family::School);
        exchange::receive(session(), intake, exchange::listOffers(session(), intake, inbox()));
        const auto counties = countiesOf(province);
        const QString county =
            std::ranges::max_element(counties, {}, &std::pair<QString, int>::second)->first;
        QString first;
        const QString later = sendCounty(province, county, QDir::tempPath(), [&](const QString& school) {
            return (first.isEmpty() ? first = school : first) == school;
        });
        QFile::rename(later, inbox() + "/pxj_" + county + "_later.zip");
    }
};

void reopen(Run& run, Clerk& clerk) {
    bool open = false;
    run.measure(
        [&] {
            clerk.menu(kList);
            open = true;
        },
        [&] {
            if (open) {
                clerk.click("退出");
            }
        });
}

void openList(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    Clerk clerk(province, run.schools());
    reopen(run, clerk);
}

// Every tick turned, from none.
void tickAll(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    Clerk clerk(province, run.schools());
    clerk.menu(kList);
    run.measure([&] { clerk.key("Alt+A"); }, [&] { clerk.key("Alt+N"); });
}

// Every tick taken back, from all.
void untickAll(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    Clerk clerk(province, run.schools());
    clerk.menu(kList);
    clerk.key("Alt+A");
    run.measure([&] { clerk.key("Alt+N"); }, [&] { clerk.key("Alt+A"); });
}

// The first package's tick, taken and given back by turns.
void tickOne(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    Clerk clerk(province, run.schools());
    clerk.menu(kList);
    run.measure([&] { clerk.key("Space"); });
}

void openListWithLongNote(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    Clerk clerk(province, run.schools());
    clerk.withdrawMost(province);
    reopen(run, clerk);
}

void tickOneWithLongNote(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    Clerk clerk(province, run.schools());
    clerk.withdrawMost(province);
    clerk.menu(kList);
    run.measure([&] { clerk.key("Space"); });
}

// The list opened, every package received and the report closed, in a program that has not listed before:
// what the program holds afterwards beside what it held at the menu.
void receiveAndClose(Run& run) {
    survey::Session province(sampleRoot("pz", run.schools()));
    std::optional<Clerk> clerk;
    run.measureKept(
        [&] {
            clerk->menu(kList);
            clerk->key("Alt+R");
            clerk->click("是");
            clerk->click("退出");
            if (clerk->session().open(*schoolTables().front()).empty()) {
                throw Error("the receipt took nothing");
            }
        },
        [&] {
            clerk.reset();
            clerk.emplace(province, run.schools());
        });
}

const std::vector<int> kSizes = {4000, 40000, 120000};
const Entry openListEntry("exchange: open the list of the counties' packages", openList, kSizes);
const Entry tickAllEntry("exchange: 全选 in that list after 全不选", tickAll, kSizes);
const Entry untickAllEntry("exchange: 全不选 in that list after 全选", untickAll, kSizes);
const Entry tickOneEntry("exchange: a tick in that list, or the tick taken back", tickOne, kSizes);
const Entry openListWithLongNoteEntry(
    "exchange: open that list again after its receipt, beside a package that withdraws hundreds of schools",
    openListWithLongNote, {40000});
const Entry receiveAndCloseEntry("exchange: the list and its receipt, then both closed", receiveAndClose,
                                 {40000, 120000});
const Entry tickOneWithLongNoteEntry("exchange: a tick in the list beside that package", tickOneWithLongNote,
                                     {40000});

}  // namespace
}  // namespace morvel::bench
