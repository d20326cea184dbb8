/*
 * Reindexes under the busy picture, offers to recreate missing tables as empty ones, and ends with
 * a single message. That is either a success with the number of tables or a warning that lists the
 * failures together with the tables still missing.
 */
#include "forms/upkeep/reindexing.h"

#include "progs/upkeep/reindex.h"

namespace morvel::forms {
namespace {

constexpr int kMostReported = 10;

// Of 12 lines it gives the first 10 and a closing line with the total, 12; 10 lines or fewer come
// back whole.
QString firstOf(const QStringList& lines) {
    const QString rest = QString("\n……共 %1 张表").arg(lines.size());
    return lines.mid(0, kMostReported).join('\n') + (lines.size() > kMostReported ? rest : QString());
}

}  // namespace

void reindex(Desk& desk, const survey::TableDef& unitRegister, const QString& what) {
    survey::Session& session = desk.session();
    upkeep::Reindexed result;
    desk.longRun("suoyin", [&] { result = upkeep::reindex(session, unitRegister); });

    QStringList missing;
    for (const survey::TableDef* table : result.missing) {
        missing << store::Store::displayName(table->path) + ".dbf";
    }
    const QString offer =
        "找不到下列数据表：\n%1\n\n如果有备份，请按[取消]后从备份中恢复。要把它们重建为空表吗？";
    if (!missing.isEmpty() && desk.confirm(offer.arg(firstOf(missing)))) {
        upkeep::recreate(session, result.missing);
        result.tables += static_cast<int>(missing.size());
        // Emptied so that the tables just recreated are not listed as faults below. If the offer
        // is declined, the names stay and become faults.
        missing.clear();
    }
    QStringList faults = result.failures;
    for (const QString& file : missing) {
        faults << "找不到 " + file;
    }
    if (faults.isEmpty()) {
        desk.inform(QString("%1重新索引完成，共 %2 张表。").arg(what).arg(result.tables));
    } else {
        desk.warn(QString("%1已有 %2 张表重新索引，下列各表未能完成：\n%3")
                      .arg(what)
                      .arg(result.tables)
                      .arg(firstOf(faults)));
    }
}

}  // namespace morvel::forms
