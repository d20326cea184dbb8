#include "progs/upkeep/tally.h"

namespace morvel::upkeep {
namespace {

// The longest family still fits; more would push a message box off the screen.
constexpr int kMostListed = 40;

QString listed(const QStringList& entries) {
    return entries.mid(0, kMostListed).join("、") + (entries.size() > kMostListed ? "等。" : "。");
}

}  // namespace

void Tally::add(const QString& table, std::size_t records) {
    if (records > 0) {
        tables_ << table;
        records_ += records;
    }
}

QString Tally::text() const {
    QString text = tables_.isEmpty() ? QString("没有这样的记录。")
                                     : QString("共 %1 张表、%2 条记录：").arg(tables_.size()).arg(records_) +
                                           listed(tables_);
    if (!missing_.isEmpty()) {
        text += "\n找不到下列数据表，可用“重新索引”重建：" + listed(missing_);
    }
    return text;
}

}  // namespace morvel::upkeep
