#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cstdio>
#include <map>

#include "progs/exchange/archive.h"
#include "progs/exchange/exchange_fixture.h"
#include "progs/exchange/package.h"
#include "support/fails_with.h"
#include "support/files.h"

namespace morvel::exchange {
namespace {

using testing::AllOf;
using testing::StartsWith;

using Entries = QMap<QString, QByteArray>;

Entries unzip(const QString& path) {
    const Archive archive(path);
    Entries entries;
    for (const Archive::Entry& entry : archive.entries()) {
        QBuffer buffer(&entries[entry.name]);
        buffer.open(QIODevice::WriteOnly);
        archive.extract(entry, buffer);
    }
    return entries;
}

void zip(const QString& path, const Entries& entries) {
    const QTemporaryDir folder;
    std::vector<Archive::Source> sources;
    for (const QString& name : entries.keys()) {
        QFile file(folder.filePath(QString::number(sources.size())));
        file.open(QIODevice::WriteOnly);
        file.write(entries[name]);
        sources.push_back({name, file.fileName()});
    }
    Archive::write(path, sources);
}

struct Forgery {
    const char* reason;
    std::function<void(Entries&)> forge;
};

auto replacing(const char* entry, const QByteArray& from, const QByteArray& to) {
    return [=](Entries& entries) { entries[entry].replace(from, to); };
}

// The row code of the only row: the last "01" before its figure.
auto rowCode(const QByteArray& code) {
    return [=](Entries& entries) {
        QByteArray& table = entries["gxj2.dbf"];
        table.replace(table.lastIndexOf("01", table.indexOf("4711")), 2, code);
    };
}

const Forgery kForgeries[] = {
    {"不该有的文件“../x”", [](Entries& entries) { entries["../x"] = "x"; }},
    {"缺少 manifest.json", [](Entries& entries) { entries.remove("manifest.json"); }},
    {"缺少 gxj99.dbf", [](Entries& entries) { entries.remove("gxj99.dbf"); }},
    {"gxj99 过大", [](Entries& entries) { entries["gxj99.dbf"] += QByteArray(1 << 20, ' '); }},
    {"清单过大", [](Entries& entries) { entries["manifest.json"] += QByteArray(1 << 20, ' '); }},
    {"gxj2 已损坏", [](Entries& entries) { entries["gxj2.dbf"].chop(9); }},
    {"格式版本", replacing("manifest.json", "\"format\": 1", "\"format\": 2")},
    {"上报单位代码", replacing("manifest.json", "370102001001", "../370102001")},
    {"表名", replacing("manifest.json", "\"gxj99\"", "\"../gxj99\"")},
    {"pxj99 是别的学校类别", replacing("manifest.json", "gxj99", "pxj99")},
    {"gfj2 是别的学校类别或别的种类", replacing("manifest.json", "gxj99", "gfj2")},
    {"工基2 缺少字段 x3", replacing("gxj2.dbf", "X3", "Y3")},
    {"(370102001001)编号 01 的 列1 不是数字", replacing("gxj2.dbf", "4711", "47ab")},
    {"列1 不是整数", replacing("gxj2.dbf", "4711", "47.5")},
    // Shown as a line can show it.
    {"学校代码“37010200100？”不是12位数字", replacing("gxj2.dbf", "370102001001", "37010200100\xFF")},
    {"工基2 中，学校(代码为空)编号 01 的 列1 不是数字",
     [](Entries& entries) {
         entries["gxj2.dbf"].replace("370102001001", "            ").replace("4711", "47ab");
     }},
    // The school's name "工读学校" in GBK, and bytes of the same length that are no GBK.
    {"工基11 中，学校(370102001001)的 学校名称 含有不是 GBK 汉字编码的字节",
     replacing("gxj11.dbf", "\xB9\xA4\xB6\xC1\xD1\xA7\xD0\xA3", "\x80\xFF\xFE\xFF\x81\x7F  ")},
    {"工基2 中，学校(370102001001)的 编号 含有控制字符", rowCode("\x01\x02")},
    // A row code changed after sending is caught by the checksums.
    {"gxj2 与包内清单不符", rowCode("99")},
    // A record that is marked is none: the table has lost its row.
    {"gxj2 与包内清单不符", replacing("gxj2.dbf", " 370102001001", "*370102001001")},
    {"被改动过", replacing("gxj2.dbf", "4711", "4712")},
    // A manifest that lists no table, in a package that holds none, so that nothing else speaks against it.
    {"包内清单的表名不正确",
     [](Entries& entries) {
         QJsonObject manifest = QJsonDocument::fromJson(entries["manifest.json"]).object();
         manifest["tables"] = QJsonArray();
         entries = {{"manifest.json", QJsonDocument(manifest).toJson()}};
     }},
};

// Into the county's inbox, every forgery, damaged files and packages of another kind or family, and a sound
// package: what the report says of each.
std::vector<testing::Matcher<std::string>> sendForgeries(Office& county) {
    Office forger(Level::School);
    forger.addSchool("370102001001", 4711);
    const QString original = forger.sendSchools(forger->root().path("上报"));

    std::vector<testing::Matcher<std::string>> expected;
    const auto refused = [&](const char* reason) {
        const std::string name = std::to_string(expected.size()) + ".zip";
        expected.push_back(testing::AllOf(testing::StartsWith(name + "->未接收："), HasSubstr(reason)));
        return county.inbox() + '/' + name.c_str();
    };
    for (const Forgery& forgery : kForgeries) {
        Entries entries = unzip(original);
        forgery.forge(entries);
        zip(refused(forgery.reason), entries);
    }
    for (const auto& [reason, size] : {std::pair{"不完整", QFile(original).size() - 30},
                                       {"不是上报文件", 0},
                                       {"文件过大", kLargestFile + 1}}) {
        const QString path = refused(reason);
        QFile::copy(original, path);
        QFile::resize(path, size);
    }
    forger.append("pxj11", {{"xxdm", "370102001001"}});
    QFile::rename(Sending::whole(*forger, survey::kind("pz"), Family::School).write(county.inbox()),
                  refused("普通中学全部学校基表"));
    forger.append("gfj11", {{"distcode", "370102001000"}});
    QFile::rename(Sending::whole(*forger, workStudy(), Family::County).write(county.inbox()),
                  refused("县（乡）基表"));

    Office honest(Level::School);
    honest.addSchool("370102001002", 2);
    // Its manifest is not covered by the checksums, and a name in it may hold anything.
    const QString sound = honest.sendSchools(county.inbox());
    Entries entries = unzip(sound);
    entries["manifest.json"].replace("\"senderName\": \"工读学校\"", "\"senderName\": \"工读\\u0001学校\"");
    QFile::remove(sound);
    zip(sound, entries);
    expected.push_back(HasSubstr("->已接收 工读?学校(370102001002)"));
    return expected;
}

TEST(HostilePackages, EachGetsALineAndOnlyTheSoundOneIsTaken) {
    Office county(Level::County);
    const std::vector<testing::Matcher<std::string>> expected = sendForgeries(county);
    const std::vector<std::string> report =
        county.receiveAll(Intake::unconditional(workStudy(), Family::School));
    EXPECT_THAT(report, testing::UnorderedElementsAreArray(expected));
    EXPECT_THAT(report, testing::Each(testing::Not(testing::ContainsRegex("[\x01-\x1f]"))));
    EXPECT_THAT(county.column("gxj11", "xxdm"), ElementsAre("370102001002"));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001002=2"));
    EXPECT_TRUE(QDir(county->root().path("temp")).isEmpty());
    EXPECT_FALSE(QFile::exists(county->root().path("x")));
}

// Faults of one kind never hide another: a package with a row code that is none of the table's, a code that
// is none, or a control character, and a figure that is no number, names them all.
TEST(HostilePackages, EveryFaultOfEveryKindIsNamed) {
    Office forger(Level::School);
    forger->flag1().set("dist3", "");
    forger.addSchool("370102001001", 4711);
    forger.addSchool("370102001002", 5);
    const QString original = forger.sendSchools(forger->root().path("上报"));
    const auto figure = replacing("gxj2.dbf", "4711", "47ab");
    const Forgery cases[] = {
        {"工基2 中，学校(370102001001)的编号 99 不是本表的编号", rowCode("99")},
        {"工基2 中，学校(370102001001)的 编号 含有控制字符", rowCode("\x01\x02")},
        {"工基2 中，学校代码“+37010200100”不是12位数字",
         replacing("gxj2.dbf", "370102001002", "+37010200100")},
        {"工基11 中，学校“工读学校”的学校代码“37O102001002”不是12位数字",
         replacing("gxj11.dbf", "370102001002", "37O102001002")},
    };
    for (const Forgery& other : cases) {
        SCOPED_TRACE(other.reason);
        Office county(Level::County);
        Entries entries = unzip(original);
        other.forge(entries);
        figure(entries);
        zip(county.inbox() + "/forged.zip", entries);
        for (const Intake& intake : {Intake::whole(workStudy(), Family::School),
                                     Intake::unconditional(workStudy(), Family::School)}) {
            EXPECT_THAT(county.receiveAll(intake),
                        ElementsAre(AllOf(StartsWith("forged.zip->未接收："), HasSubstr(other.reason),
                                          HasSubstr("学校(370102001001)"), HasSubstr("列1 不是数字"))));
        }
        EXPECT_TRUE(county.column("gxj2", "xxdm").isEmpty());
    }
}

// A mark that turns the text after it around, or half of a surrogate pair, would show a name as another.
TEST(HostilePackages, NamesFromAPackageShowNoDirectionMarkNorHalfASurrogatePair) {
    Office school(Level::School);
    school.addSchool("370102001002", 2);
    Office county(Level::County);
    const QString path = school.sendSchools(county.inbox());
    const Entries sent = unzip(path);
    const QString scratch = county->root().path("temp");
    const std::pair<QByteArray, QString> names[] = {{"工读\\u202E学校", "工读?学校"},
                                                    {"\\ud842工读\\udfb7", "?工读?"},
                                                    {"\\udfb7\\ud842", "??"},
                                                    {"工读\\ud842\\udfb7", "工读\U00020BB7"}};
    for (const auto& [name, shown] : names) {
        Entries entries = sent;
        entries["manifest.json"].replace("\"senderName\": \"工读学校\"", "\"senderName\": \"" + name + '"');
        QFile::remove(path);
        zip(path, entries);
        EXPECT_EQ(Package(path, scratch).manifest().senderName, shown) << name.toStdString();
    }
    Entries entries = sent;
    entries["gxj2\u202Etxt.dbf"] = "";
    QFile::remove(path);
    zip(path, entries);
    EXPECT_THAT([&] { Package(path, scratch); }, support::failsWith("包内有不该有的文件“gxj2?txt.dbf”"));
}

TEST(HostilePackages, APackageSpeaksOnlyForTheAreaThatItSays) {
    // Each variant goes to a province of its own: of two packages alike in sender and time, the one with the
    // greater checksum would be the newer.
    std::optional<Office> province;
    // A school's user who chose no county sends every school of its root.
    Office careless(Level::School);
    careless->flag1().set("dist3", "");
    for (const auto& [code, figure] :
         {std::pair{"370102001001", 1}, {"370102001002", 2}, {"370103001001", 3}}) {
        careless.addSchool(code, figure);
    }
    const Entries sent = unzip(careless.sendSchools(careless->root().path("上报")));
    const auto receive = [&](const QByteArray& area) {
        province.emplace(Level::Province);
        province->addSchool("370103001001", 9);
        Entries entries = sent;
        entries["manifest.json"].replace("\"area\": \"\",", area);
        const QString path = province->inbox() + "/gxj.zip";
        zip(path, entries);
        return province->receiveAll();
    };

    EXPECT_THAT(
        receive("\"area\": \"370102\","),
        ElementsAre(AllOf(HasSubstr("已接收"), HasSubstr("2 个单位"),
                          HasSubstr("1 个单位不在上报单位所辖范围（370102）内，没有接收：370103001001"))));
    EXPECT_THAT(figures(**province, "gxj2"),
                ElementsAre("370102001001=1", "370102001002=2", "370103001001=9"));

    // A package that names no area speaks for its sender alone, and withdraws nothing outside it; so does
    // one whose area is wider than its sender's level may speak for.
    for (const QByteArray& area :
         {QByteArray(), QByteArray("\"area\": \"\","), QByteArray("\"area\": \"3701\",")}) {
        EXPECT_THAT(receive(area),
                    ElementsAre(AllOf(HasSubstr("，1 个单位"),
                                      HasSubstr("2 个单位不在上报单位所辖范围（370102001001）内"))))
            << area.toStdString();
        EXPECT_THAT(figures(**province, "gxj2"), ElementsAre("370102001001=1", "370103001001=9"));
    }
    for (const QByteArray& area : {QByteArray("\"area\": 37,"), QByteArray("\"area\": \"3701021\","),
                                   QByteArray("\"area\": \"370102000000\",")}) {
        EXPECT_THAT(receive(area), ElementsAre(HasSubstr("->未接收：包内清单的所辖范围不正确")))
            << area.toStdString();
    }
}

// Whatever area a package names, it speaks for none that does not hold its sender.
TEST(HostilePackages, AnAreaThatDoesNotHoldTheSenderIsHeldToTheSendersUnit) {
    Office province(Level::Province);
    province.addSchool("370103001001", 9);
    province.addSchool("370201001001", 9);
    Office careless(Level::School);
    careless->flag1().set("dist3", "");
    for (const auto& [code, figure] :
         {std::pair{"370102001001", 1}, {"370103001001", 3}, {"370201001001", 5}}) {
        careless.addSchool(code, figure);
    }
    const Entries sent = unzip(careless.sendSchools(careless->root().path("上报")));
    struct Variant {
        const char* sender;
        const char* area;
        const char* heldTo;
        int taken;
    };
    // Of packages made in the same millisecond, the greater sender's is the newer: so they come in that
    // order.
    const Variant kVariants[] = {
        {"370100000000", "3702", "3701", 2},        {"370100000000", "370103", "3701", 2},
        {"370100000000", "370201", "3701", 2},      {"370102000000", "370103", "370102", 1},
        {"370102001000", "370103", "370102001", 1}, {"370102001001", "370103", "370102001001", 1},
    };
    for (const Variant& variant : kVariants) {
        Entries entries = sent;
        entries["manifest.json"]
            .replace("\"sender\": \"370102001001\"", QByteArray("\"sender\": \"") + variant.sender + '"')
            .replace("\"area\": \"\"", QByteArray("\"area\": \"") + variant.area + '"');
        const QString path = province.inbox() + "/gxj.zip";
        zip(path, entries);
        EXPECT_THAT(
            province.receiveAll(),
            ElementsAre(
                AllOf(HasSubstr(QString("，%1 个单位").arg(variant.taken).toStdString()),
                      HasSubstr(QString("不在上报单位所辖范围（%1）内").arg(variant.heldTo).toStdString()))))
            << variant.sender << ' ' << variant.area;
        QFile::remove(path);
    }
    EXPECT_THAT(figures(*province, "gxj2"),
                ElementsAre("370102001001=1", "370103001001=3", "370201001001=9"));
}

TEST(HostilePackages, APackageOfNoUnitIsRefused) {
    Office county(Level::County);
    Office school(Level::School);
    school.addSchool("370102001001", 1);
    Entries entries = unzip(school.sendSchools(school->root().path("上报")));
    // The tables of a root without data, with a manifest that agrees with them.
    Office empty(Level::School);
    const QString path = county.inbox() + "/empty.zip";
    QJsonObject manifest = QJsonDocument::fromJson(entries["manifest.json"]).object();
    for (const QJsonValue value : manifest["tables"].toArray()) {
        const QString name = value["name"].toString();
        entries[name + ".dbf"] = support::readFile(empty->store().filePath(survey::table(name).path));
    }
    zip(path, entries);
    QJsonArray tables;
    const Archive packed(path);
    for (const Archive::Entry& entry : packed.entries()) {
        if (entry.name != kManifestEntry) {
            tables.append(
                QJsonObject{{"name", entry.name.chopped(4)}, {"records", 0}, {"crc32", qint64{entry.crc32}}});
        }
    }
    manifest["tables"] = tables;
    entries["manifest.json"] = QJsonDocument(manifest).toJson();
    QFile::remove(path);
    zip(path, entries);

    const Intake intake = Intake::whole(workStudy(), Family::School);
    EXPECT_EQ(listOffers(*county, intake, county.inbox()).front().refusal, "包内没有任何单位的数据");
    EXPECT_THAT(county.receiveAll(), ElementsAre("empty.zip->未接收：包内没有任何单位的数据"));
    EXPECT_THAT(county.receiveAll(Intake::single(survey::table("gxj2"))),
                ElementsAre("empty.zip->未接收：包内的 gxj2 中没有任何单位的数据"));
}

// A package whose name is in GBK bytes, as a Windows PC writes it on a stick, is named as GBK spells it and
// counted as unreadable, beside one that is taken.
TEST(HostilePackages, APackageNamedInGbkIsNamedAndCounted) {
    Office county(Level::County);
    Office township(Level::Township);
    township.addSchool("370102002001", 1);
    const QString sent = township.sendSchools(county.inbox());
    ASSERT_TRUE(QFile::copy(sent, county.inbox() + "/good.zip"));
    // "中文.zip"
    ASSERT_EQ(::rename(QFile::encodeName(sent), QFile::encodeName(county.inbox()) + "/\xd6\xd0\xce\xc4.zip"),
              0);
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(StartsWith("good.zip->已接收"),
                            "中文.zip->未接收：文件名的编码无法识别，无法读取，请把文件改名后再接收"));
}

// The packages of a list are unpacked side by side: what it says of each is what one thread finds.
TEST(HostilePackages, TheListSaysTheSameOnAnyNumberOfThreads) {
    Office county(Level::County);
    sendForgeries(county);
    Office township(Level::Township);
    township.addSchool("370102001002", 5);
    township.addSchool("370102001003", 6);
    QFile::rename(township.sendSchools(county.inbox()), county.inbox() + "/older.zip");
    county.receiveAll();
    township.addSchool("370102001004", 7);
    township.sendSchools(county.inbox());

    for (const Intake& intake :
         {Intake::whole(workStudy(), Family::School), Intake::unconditional(workStudy(), Family::School)}) {
        const auto list = [&](std::size_t threads) {
            std::vector<std::tuple<QString, QString, QString, Judgement>> offers;
            const Listing listing(*county, intake, county.inbox(), threads);
            for (const Offer& offer : listing.offers()) {
                offers.emplace_back(offer.name(), offer.refusal, offer.caution, offer.judgement);
            }
            return offers;
        };
        const auto alone = list(1);
        ASSERT_EQ(
            std::ranges::count_if(alone, [](const auto& offer) { return std::get<1>(offer).isEmpty(); }), 3);
        for (const std::size_t threads : {2, 8}) {
            EXPECT_TRUE(list(threads) == alone) << threads;
        }
    }
    EXPECT_TRUE(QDir(county->root().path("temp")).isEmpty());
}

// The entries of a township's package of 20,000 schools, each with 47119 in 列1 of gxj2, a figure that no
// code holds.
Entries manySchools() {
    Office township(Level::Township);
    std::vector<support::Values> rows;
    for (int school = 1; std::ssize(rows) < 2 * 20'000; ++school) {
        if (school % 1000 != 0) {
            std::ranges::copy(wholeUnit("gxj2", QString("370102%1").arg(school, 6, 10, QChar('0')), "47119"),
                              std::back_inserter(rows));
        }
    }
    support::append(*township, "gxj2", rows);
    township.addSchool("370102999001", 1);
    return unzip(township.sendSchools(township->root().path("上报")));
}

// The zip at `path` with the unpacked size that it declares of `entry` set to `size`, in its directory and in
// the entry's own header.
void declareSize(const QString& path, const QByteArray& entry, quint32 size) {
    QByteArray zip = support::readFile(path);
    for (const auto& [signature, sizeAt, nameAt] :
         {std::tuple("PK\x03\x04", 22, 30), std::tuple("PK\x01\x02", 24, 46)}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            if (zip.mid(at + nameAt, entry.size()) == entry) {
                qToLittleEndian(size, zip.data() + at + sizeAt);
            }
        }
    }
    support::writeFile(path, zip);
}

// A package whose every row has a fault names the first few, each with its table, unit and column, and counts
// the others, so that its line costs no more than that of a package with one.
TEST(HostilePackages, OfThousandsOfFaultsTheFirstAreNamedAndTheOthersCounted) {
    Office county(Level::County);
    Entries entries = manySchools();
    entries["gxj2.dbf"].replace("47119", "   ab");
    zip(county.inbox() + "/faulty.zip", entries);

    const std::vector<Offer> offers =
        listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    ASSERT_EQ(offers.size(), 1);
    const QStringList named = offers.front().refusal.split("；");
    ASSERT_EQ(named.size(), 21);
    EXPECT_EQ(named.front(), "工基2 中，学校(370102000001)编号 01 的 列1 不是数字");
    EXPECT_EQ(named[19], "工基2 中，学校(370102000020)编号 01 的 列1 不是数字");
    EXPECT_EQ(named.back(), "另有 19,980 处错误");
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county).front(),
                AllOf(StartsWith("faulty.zip->未接收：工基2 中，学校(370102000001)编号 01 的 列1 不是数字；"),
                      HasSubstr("工基2 中，学校(370102000020)编号 01 的 列1 不是数字；另有 19,980 处错误")));

    // Up to the twentieth, every fault is named.
    for (const int faults : {1, 20, 21}) {
        QStringList listed;
        for (int fault = 1; fault <= faults; ++fault) {
            listed << QString::number(fault);
        }
        EXPECT_EQ(faultsNamed(listed),
                  faults <= 20 ? listed.join("；") : listed.mid(0, 20).join("；") + "；另有 1 处错误");
    }
}

// A table is unpacked only as far as its package can hold it: one that claims more than packing can give,
// whose own header says otherwise, or that gives more than it claims, is refused as soon as that is known,
// with nothing left in the scratch folder.
TEST(HostilePackages, UnpackingIsBoundedByWhatThePackageCanHold) {
    Office county(Level::County);
    Entries entries = manySchools();
    const qsizetype size = entries["gxj2.dbf"].size();
    // The manifest makes room for a table of blanks far larger than this one.
    QJsonObject manifest = QJsonDocument::fromJson(entries[kManifestEntry]).object();
    QJsonArray tables = manifest["tables"].toArray();
    for (QJsonValueRef table : tables) {
        QJsonObject each = table.toObject();
        if (each["name"] == "gxj2") {
            each["records"] = qint64{kMostRecords};
            table = each;
        }
    }
    manifest["tables"] = tables;
    entries[kManifestEntry] = QJsonDocument(manifest).toJson();
    // Deflate packs at most 1032 bytes into one.
    const auto claiming = [&](const QString& name, int beyond) {
        const QString path = county.inbox() + '/' + name;
        zip(path, entries);
        const Archive archive(path);
        const auto packed = std::ranges::find(archive.entries(), "gxj2.dbf", &Archive::Entry::name)->packed;
        declareSize(path, "gxj2.dbf", static_cast<quint32>(64 * 1024 + packed * 1032 + beyond));
    };
    claiming("claims.zip", 1);
    claiming("could.zip", 0);
    // Blanks where the table's header should say how large it is.
    Entries blanks = entries;
    blanks["gxj2.dbf"] = QByteArray(3 << 20, ' ');
    zip(county.inbox() + "/blanks.zip", blanks);
    // A table as its header says, followed by more than it claims.
    const QString gives = county.inbox() + "/gives.zip";
    Entries more = manySchools();
    more["gxj2.dbf"] += QByteArray(1 << 20, ' ');
    zip(gives, more);
    declareSize(gives, "gxj2.dbf", static_cast<quint32>(size));

    std::map<QString, QString> refusals;
    for (const Offer& offer :
         listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox())) {
        refusals.emplace(offer.name(), offer.refusal);
    }
    EXPECT_THAT(
        refusals,
        ElementsAre(
            testing::Pair("blanks.zip", "包内的 gxj2 已损坏或被改动过（表头所记的大小与其不符）"),
            testing::Pair("claims.zip", "包内的 gxj2 所记的大小与其压缩后的大小不相称，文件已损坏或被改动过"),
            // What packing could give, but not what its header says.
            testing::Pair("could.zip", "包内的 gxj2 已损坏或被改动过（表头所记的大小与其不符）"),
            testing::Pair("gives.zip", "包内的 gxj2.dbf 解开后比它所记的大小大，文件已损坏或被改动过")));
    EXPECT_TRUE(QDir(county->root().path("temp")).isEmpty());
}

// A package is unpacked with ticks a few hundred kilobytes apart, each further on, so that the list's gauge
// moves and the window paints within one large table.
TEST(HostilePackages, UnpackingTellsHowFarItIsWithinATable) {
    Office county(Level::County);
    const QString path = county.inbox() + "/many.zip";
    zip(path, manySchools());
    Delivery delivery(*county, Intake::whole(workStudy(), Family::School), path);
    std::vector<double> shares;
    delivery.unpack({}, [&] { shares.push_back(delivery.unpackedShare()); });
    ASSERT_GT(delivery.size(), 4U << 20);
    EXPECT_GE(std::ssize(shares), delivery.size() >> 19);
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    EXPECT_GT(std::ranges::count_if(shares, [](double share) { return share > 0.25 && share < 0.75; }), 4);
    EXPECT_GT(delivery.unpackedShare(), 0.99);
}

// A table whose own header says it is not what its package claims is refused at its head, before the rest of
// it is unpacked.
TEST(HostilePackages, ATableWhoseHeaderIsNotItsSizeIsRefusedAtItsHead) {
    Office county(Level::County);
    Entries entries = manySchools();
    entries["gxj2.dbf"].fill(' ');
    const QString path = county.inbox() + "/blanks.zip";
    zip(path, entries);
    Delivery delivery(*county, Intake::whole(workStudy(), Family::School), path);
    try {
        delivery.unpack({});
        ADD_FAILURE() << "taken";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "包内的 gxj2 已损坏或被改动过（表头所记的大小与其不符）");
    }
    ASSERT_GT(delivery.size(), 4U << 20);
    EXPECT_LT(delivery.unpackedShare(), 0.1);
}

// A file is taken as it was listed: one replaced under its name before the receipt, as by another clerk who
// copies into a shared folder, is taken in nothing, and its line says to list it again.
TEST(HostilePackages, APackageReplacedUnderItsNameAfterTheListIsNotTaken) {
    Office county(Level::County);
    Office listed(Level::Township);
    listed.addSchool("370102001001", 1);
    const QString path = county.inbox() + "/shared.zip";
    QFile::rename(listed.sendSchools(county.inbox()), path);
    Office other(Level::Township);
    for (const QString school : {"370102006001", "370102006002", "370102006003"}) {
        other.addSchool(school, 2);
    }
    const QString replacement = other.sendSchools(other->root().path("上报"));
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const std::vector<Offer> offers = listOffers(*county, intake, county.inbox());
    ASSERT_EQ(offers.size(), 1);
    ASSERT_EQ(offers.front().units, 1);
    ASSERT_TRUE(QFile::remove(path) && QFile::copy(replacement, path));

    const Tally tally = receive(*county, intake, offers);
    EXPECT_EQ(tally.taken, 0);
    EXPECT_THAT(reportOf(*county),
                testing::Contains(
                    "shared.zip->未接收：文件在列出之后已被替换或改动过，没有接收，请重新列出后再接收"));
    EXPECT_TRUE(county.column("gxj11", "xxdm").isEmpty());
    // Listed again, it is taken.
    receive(*county, intake, listOffers(*county, intake, county.inbox()));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102006001=2", "370102006002=2", "370102006003=2"));
}

// A code that is none is named once for its unit, with the unit and the code as a line can show it, however
// many rows and tables hold it; here in a package of another writer, whose code fields are wider than ours.
TEST(HostilePackages, ACodeThatIsNoneIsNamedOncePerUnit) {
    for (const auto& [code, shown] : std::initializer_list<std::pair<const char*, const char*>>{
             {"3701020010011", "3701020010011"}, {"370102\t01001", "370102 01001"}}) {
        SCOPED_TRACE(shown);
        Office county(Level::County);
        Office township(Level::Township);
        township.addSchool("370102001002", 1);
        const QString path = township.sendSchools(county.inbox());
        Office wide(Level::Township);
        for (const QString table : {"gxj11", "gxj2"}) {
            const survey::TableDef& definition = survey::table(table);
            std::vector<store::Field> fields = definition.schema().fields();
            std::ranges::find(fields, "xxdm", &store::Field::name)->width = 13;
            wide->store().create(definition.path, store::Schema(fields, definition.key(), definition.code));
        }
        wide.addSchool(code, 2);
        wide.addSchool("370102001002", 1);
        replaceTables(path, *wide);
        const std::vector<Offer> offers =
            listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox());
        ASSERT_EQ(offers.size(), 1);
        EXPECT_EQ(offers.front().refusal,
                  QString("工基11 中，学校“工读学校”的学校代码“%1”不是12位数字").arg(shown));
    }
}

// A county's inbox as it often is: a single table's correction, the oldest, ahead of complete packages, which
// ask the store for more tables' layouts while the correction is unpacked. Under the thread sanitizer no
// thread reads what another changes.
TEST(HostilePackages, ACorrectionAheadOfCompletePackagesIsListedAlikeOnEightThreads) {
    Office county(Level::County);
    Office school(Level::School);
    school.addSchool("370102001001", 3);
    Sending::single(*school, survey::table("gxj2")).write(county.inbox());
    for (int township = 1; township <= 8; ++township) {
        Office sender(Level::Township);
        sender.addSchool(QString("370102%1").arg((township + 1) * 1000 + 1, 6, 10, QChar('0')), township);
        sender.sendSchools(county.inbox());
    }
    const auto list = [&](std::size_t threads) {
        std::vector<std::tuple<QString, QString, Judgement>> offers;
        const Listing listing(*county, Intake::whole(workStudy(), Family::School), county.inbox(), threads);
        for (const Offer& offer : listing.offers()) {
            offers.emplace_back(offer.name(), offer.refusal, offer.judgement);
        }
        return offers;
    };
    const auto alone = list(1);
    ASSERT_EQ(alone.size(), 9);
    EXPECT_THAT(std::get<0>(alone.front()).toStdString(), testing::StartsWith("gxj2_"));
    EXPECT_EQ(std::ranges::count_if(alone, [](const auto& offer) { return std::get<1>(offer).isEmpty(); }),
              9);
    // The threads meet differently each time.
    for (int run = 0; run < 3; ++run) {
        EXPECT_TRUE(list(8) == alone);
    }
}

// The list tests each package as far as the receipt does without the others, so that it shows why one cannot
// be taken, and it names the units outside a package's area in whichever table they are.
TEST(HostilePackages, TheListShowsWhyAPackageCannotBeTaken) {
    Office county(Level::County);
    Office forger(Level::School);
    forger.addSchool("370102001001", 4711);
    Entries entries = unzip(forger.sendSchools(forger->root().path("上报")));
    entries["gxj2.dbf"].replace("4711", "47ab");
    zip(county.inbox() + "/damaged.zip", entries);

    Office township(Level::Township);
    township.addSchool("370102002001", 1);
    const QString incomplete = county.inbox() + "/incomplete.zip";
    QFile::rename(township.sendSchools(county.inbox()), incomplete);
    support::append(*township, "gxj99", {{{"xxdm", "370102002001"}, {"bh", "02"}}});
    replaceTables(incomplete, *township);

    // A school's user who chose no county sends every school of its root, and speaks for its own alone.
    Office careless(Level::School);
    careless->flag1().set("dist3", "");
    careless.addSchool("370102003001", 2);
    support::append(*careless, "gxj2", wholeUnit("gxj2", "370102003002", "3"));
    QFile::rename(careless.sendSchools(county.inbox()), county.inbox() + "/careless.zip");

    const auto list = [&](const Intake& intake) {
        std::map<QString, Offer> offers;
        for (const Offer& offer : listOffers(*county, intake, county.inbox())) {
            offers.emplace(offer.name(), offer);
        }
        return offers;
    };
    std::map<QString, Offer> offers = list(Intake::whole(workStudy(), Family::School));
    EXPECT_THAT(offers.at("damaged.zip").refusal.toStdString(),
                HasSubstr("工基2 中，学校(370102001001)编号 01 的 列1 不是数字"));
    EXPECT_THAT(offers.at("incomplete.zip").refusal.toStdString(),
                HasSubstr("工基99 中，学校(370102002001)缺少编号 01、03、04、05 的行"));
    EXPECT_EQ(offers.at("careless.zip").refusal, "");
    EXPECT_THAT(*offers.at("careless.zip").judgement.outside, ElementsAre("370102003002"));
    EXPECT_THAT(county.receiveAll(), testing::Contains(AllOf(StartsWith("careless.zip->已接收"),
                                                             HasSubstr("没有接收：370102003002"))));

    // What a single-table bar takes, nothing else in its run can register: its rows stand once the unit
    // has a register row.
    offers = list(Intake::single(survey::table("gxj2")));
    EXPECT_EQ(offers.at("incomplete.zip").refusal, "");
    EXPECT_EQ(offers.at("incomplete.zip").units, 0);
    EXPECT_THAT(offers.at("incomplete.zip").judgement.unlisted, ElementsAre("370102002001"));
}

}  // namespace
}  // namespace morvel::exchange
