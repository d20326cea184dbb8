// The tables and the number of records that an operation will touch: what the user is told before agreeing.
#pragma once

#include <QStringList>

namespace morvel::upkeep {

class Tally {
public:
    void add(const QString& table, std::size_t records);
    void addMissing(const QString& table) { missing_ << table; }

    std::size_t records() const { return records_; }

    // "共 2 张表、19 条记录：中基11、中基2。", and a further line if tables are missing.
    QString text() const;

private:
    QStringList tables_;
    QStringList missing_;
    std::size_t records_ = 0;
};

}  // namespace morvel::upkeep
