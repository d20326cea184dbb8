/*
 * Reads a package's manifest from JSON, writes it back, and answers what the package may hold and
 * how messages describe it. Parsing tests the format before anything else, then the sender, year,
 * time and area, and then each table; any failure is an Error, so no half-read manifest gets out.
 * The queries lean on what parsing ensures: at least one table, none twice, all of one kind and
 * family, registers first.
 */
#include "progs/exchange/manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "store/error.h"
#include "store/gbk.h"
#include "survey/area_code.h"
#include "survey/definitions.h"
#include "survey/text_fields.h"

namespace morvel::exchange {
namespace {

using survey::Family;

constexpr int kFormat = 1;

// The enumerator's value is the index, so the keys must stand in the order of Family. They are
// written into packages, and changing one would make existing packages unreadable.
QString familyKey(Family family) {
    constexpr const char* kKeys[] = {"school", "county", "comprehensive", "transcription", "other"};
    return kKeys[static_cast<int>(family)];
}

void require(bool sound, const char* what) {
    if (!sound) {
        throw Error(QString("包内清单的%1不正确").arg(what));
    }
}

Manifest::Entry parseEntry(const QJsonObject& entry, const QJsonObject& manifest) {
    const QString name = entry["name"].toString();
    const survey::TableDef* table = survey::findTable(name);
    // The name must be the table's exact code, whatever spelling the lookup accepts.
    require(table && table->code == name, "表名");
    if (table->kind->folder != manifest["kind"].toString() ||
        familyKey(table->family) != manifest["family"].toString()) {
        throw Error(QString("包内的 %1 是别的学校类别或别的种类的表").arg(name));
    }
    // A missing count, or one that is no whole number, becomes -1 and is refused, rather than
    // passing for an empty table.
    const qint64 records = entry["records"].toInteger(-1);
    require(records >= 0, "记录数");
    if (records > kMostRecords) {
        throw Error(QString("包内的 %1 过大").arg(name));
    }
    return {table, records, static_cast<std::uint32_t>(entry["crc32"].toInteger())};
}

// An area wider than its sender's level may speak for, such as that of a school's user who chose no county,
// holds the package to its sender's unit, as one that names no area is held; so does an area that does not
// hold the sender, which is not the sender's to speak for.
void holdToSender(Manifest& manifest) {
    const survey::Level level = survey::levelOf(manifest.sender);
    const bool tooWide = level != survey::Level::Country &&
                         manifest.area.size() < survey::significantDigits(survey::boundingLevel(level));
    // An empty area is a prefix of every code, so only the width test catches it. The second test
    // catches an area beside the sender, such as 370103 for the sender 370102001001.
    if (tooWide || !manifest.sender.startsWith(manifest.area)) {
        manifest.area = survey::areaPrefix(manifest.sender);
    }
}

// When the package was made. The program writes it in UTC; a time that names no zone is read so too, and
// not in whatever zone the receiving PC keeps.
QDateTime madeAt(const QString& text) {
    QDateTime made = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (made.isValid() && made.timeSpec() == Qt::LocalTime) {
        // Date and time are taken over as they stand, not converted: 01:30 without a zone becomes
        // 01:30 UTC on every PC.
        made = QDateTime(made.date(), made.time(), QTimeZone::utc());
    }
    return made;
}

}  // namespace

Manifest Manifest::parse(const QByteArray& json) {
    // Text that is no JSON object gives an empty object here, which the next test refuses.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    require(object.contains("format"), "格式");
    if (object["format"].toInt() != kFormat) {
        throw Error("上报文件的格式版本与本系统不同");
    }
    Manifest manifest{object["sender"].toString(),
                      readable(object["senderName"].toString().left(survey::kNameWidth)).simplified(),
                      object["year"].toString(), madeAt(object["made"].toString())};
    require(survey::isAreaCode(manifest.sender), "上报单位代码");
    // \A and \z bind the whole text; with $ a line break after the digits would pass.
    require(manifest.year.contains(QRegularExpression("\\A[0-9]{1,4}\\z")), "调查年度");
    require(manifest.made.isValid(), "上报时间");
    const QJsonValue area = object.contains("area") ? object["area"] : survey::areaPrefix(manifest.sender);
    manifest.area = area.toString();
    // A user's area is the country's, a province's, a district's or a county's.
    const bool userArea = manifest.area.contains(QRegularExpression("\\A([0-9]{2}){0,3}\\z"));
    // Only an area that the manifest names is held to the pattern: "3701" passes, "370" does not.
    // The default is the sender's own prefix, which may be longer than six digits.
    require(area.isString() && (userArea || !object.contains("area")), "所辖范围");
    holdToSender(manifest);
    for (const QJsonValue value : object["tables"].toArray()) {
        const Entry entry = parseEntry(value.toObject(), object);
        // find() searches the entries accepted so far, so a table listed twice is refused.
        require(!manifest.find(*entry.table), "表名");
        manifest.tables.push_back(entry);
    }
    require(!manifest.tables.empty(), "表名");
    // Stable, so that the other tables keep the order in which the manifest lists them.
    std::stable_partition(manifest.tables.begin(), manifest.tables.end(),
                          [](const Entry& e) { return e.table->isRegister(); });
    return manifest;
}

QByteArray Manifest::toJson() const {
    QJsonArray entries;
    for (const Entry& entry : tables) {
        entries.append(QJsonObject{
            {"name", entry.table->code}, {"records", qint64{entry.records}}, {"crc32", qint64{entry.crc32}}});
    }
    return QJsonDocument(QJsonObject{{"format", kFormat},
                                     {"kind", kind().folder},
                                     {"family", familyKey(family())},
                                     {"sender", sender},
                                     {"senderName", senderName},
                                     {"area", area},
                                     {"year", year},
                                     {"made", made.toUTC().toString(Qt::ISODateWithMs)},
                                     {"tables", entries}})
        .toJson();
}

// The pointer goes into `tables` and holds only until that vector changes; null if the table is
// not in the package.
const Manifest::Entry* Manifest::find(const survey::TableDef& table) const {
    const auto found = std::ranges::find(tables, &table, &Entry::table);
    return found == tables.end() ? nullptr : &*found;
}

bool Manifest::mayHold(const survey::TableDef& table, const QString& unit) const {
    if (covers(unit) || table.family == Family::Transcription) {
        return true;
    }
    // The supervisor register may also hold units above the area: for the area 370102 a unit with
    // the prefix 3701 passes, one with 3702 does not.
    return &table == &survey::supervisorRegister() &&
           survey::codeOfArea(area).startsWith(survey::areaPrefix(unit));
}

// Comparing counts is enough, as parsed entries are distinct and share one kind and family.
bool Manifest::isComplete() const {
    return family() != Family::Transcription && family() != Family::Other &&
           tables.size() == survey::tablesWithRegister(kind(), family()).size();
}

QString Manifest::contents() const {
    // With registers in front, the last entry is a data table wherever there is one.
    const survey::TableDef& last = *tables.back().table;
    if (tables.size() == 1 && family() != Family::Transcription) {
        return last.caption.simplified();
    }
    const QString head = kind().title + (isComplete() ? "全部" : "");
    switch (family()) {
        case Family::School:
        case Family::County:
        case Family::Comprehensive:
            return head + survey::familyName(family());
        case Family::Transcription:
            return head + (last.hasSchools() ? "基表过录表" : "综表过录表");
        case Family::Other:
            break;
    }
    return "其他人员情况";
}

}  // namespace morvel::exchange
