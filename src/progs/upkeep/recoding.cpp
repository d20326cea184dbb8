#include "progs/upkeep/recoding.h"

#include <QRegularExpression>
#include <set>

#include "progs/exchange/takings.h"
#include "progs/registers/new_code.h"
#include "progs/registers/unit_data.h"
#include "store/gbk.h"
#include "survey/refusal.h"

namespace morvel::upkeep {
namespace {

using survey::TableDef;

// Updated records wait in memory until the commit; a table with more of them is streamed anew instead.
constexpr std::size_t kMostUpdated = 10'000;
constexpr std::size_t kRecordsPerReport = 4096;
constexpr std::size_t kSteps = 1000;

bool isPrefix(const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern("[0-9]{1,11}")).match(text).hasMatch();
}

std::set<std::string> codesOf(const store::RecordList& records, const store::Field& field) {
    std::set<std::string> codes;
    std::string_view last;
    for (const store::RecordView record : records) {
        if (record.bytes(field) != last) {
            last = record.bytes(field);
            codes.emplace(gbk::trimmed(last));
        }
    }
    return codes;
}

}  // namespace

Recoding Recoding::ofUnit(survey::Session& session, const TableDef& unitRegister, const QString& from,
                          const QString& to) {
    const QString noun = unitRegister.noun();
    if (from.trimmed().isEmpty()) {
        throw Refusal(QString("请先指定原%1代码！").arg(noun));
    }
    if (session.open(unitRegister).find(from).empty()) {
        throw Refusal(QString("%1中没有%2代码 %3，请重新输入！").arg(unitRegister.label(), noun, from));
    }
    if (!survey::isAreaCode(to)) {
        throw Refusal(QString("新%1代码必须是12位数字，请重新输入！").arg(noun));
    }
    if (const QString refusal = registers::refusalOfNewCode(session, unitRegister, to); !refusal.isEmpty()) {
        throw Refusal(refusal);
    }
    return {session, unitRegister, gbk::padded(from, survey::kCodeLength), to};
}

Recoding Recoding::ofPrefix(survey::Session& session, const TableDef& unitRegister, const QString& from,
                            const QString& to) {
    if (!isPrefix(from) || !isPrefix(to) || from.size() != to.size()) {
        throw Refusal("原前几位和新前几位必须是位数相同的数字（1至11位），请重新输入！");
    }
    return {session, unitRegister, from, to};
}

Recoding::Recoding(survey::Session& session, const TableDef& unitRegister, const QString& from,
                   const QString& to)
    : session_(session),
      register_(unitRegister),
      tables_(registers::registerAndTables(session, unitRegister)),
      from_(gbk::encode(from)),
      to_(gbk::encode(to)) {
    if (from == to) {
        throw Refusal("新代码与原代码相同，请重新输入！");
    }
    // The two prefixes are equally long, so no code that is in the way moves out of it.
    std::set<std::string> wanted;
    std::map<std::string, const TableDef*> inUse;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        const TableDef* definition = tables_[i];
        // Finding the codes takes a while in a province's tables, before the user can be asked.
        session.progress().report(definition->caption, i, tables_.size());
        const store::Table table = session.open(*definition);
        const store::Field& field = table.field(definition->codeField());
        const store::RecordList moved = table.withPrefix(from_);
        tally_.add(definition->label(), moved.size());
        for (const std::string& code : codesOf(moved, field)) {
            wanted.insert(recoded(code));
        }
        for (const std::string& code : codesOf(table.withPrefix(to_), field)) {
            inUse.emplace(code, definition);
        }
    }
    std::string inArea;  // the leading digits that passed the area test last
    for (const std::string& code : wanted) {
        if (const auto used = inUse.find(code); used != inUse.end()) {
            throw Refusal(
                QString("代码 %1 在%2中已经存在，不能置换！").arg(gbk::decode(code), used->second->label()));
        }
        testCode(code, inArea);
    }
}

std::string Recoding::recoded(std::string_view code) const {
    return to_ + std::string(code.substr(std::min(code.size(), to_.size())));
}

// A long prefix reaches into the last three digits, which tell a school from a unit. Every new code lies in
// the user's area, as a single one must. The area goes by the county's digits at most, which the codes in
// their order share in runs: `inArea` holds those that passed last.
void Recoding::testCode(const std::string& code, std::string& inArea) const {
    const bool reachesSerial = std::ssize(to_) > survey::significantDigits(survey::Level::Township);
    if (reachesSerial && register_.hasSchools() == code.ends_with("000")) {
        throw Refusal(
            QString("置换后的代码 %1 不是%2代码，不能置换！").arg(gbk::decode(code), register_.noun()));
    }
    const std::string area = code.substr(0, survey::significantDigits(survey::Level::County));
    if (area == inArea) {
        return;
    }
    if (const QString refusal = registers::outsideArea(session_, register_, gbk::decode(code));
        !refusal.isEmpty()) {
        throw Refusal(refusal);
    }
    inArea = area;
}

// The tables are recoded in the first half of the run, and written in the second.
void Recoding::commit() {
    store::Transaction transaction(session_.store());
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        recode(transaction, *tables_[i], [&](std::size_t done, std::size_t total) {
            session_.progress().report(tables_[i]->caption, (i * total + done) * kSteps,
                                       2 * tables_.size() * total * kSteps);
        });
    }
    exchange::recodeTakings(session_.store(), transaction, register_, from_, to_);
    transaction.commit([this](const QString& table, double done) {
        session_.progress().report(table.section('/', -1), static_cast<std::size_t>((1 + done) * kSteps),
                                   2 * kSteps);
    });
}

void Recoding::recode(store::Transaction& transaction, const TableDef& definition,
                      const std::function<void(std::size_t done, std::size_t total)>& report) const {
    const store::Table table = session_.open(definition);
    report(0, 1);
    const store::Field& code = table.field(definition.codeField());
    const auto withNewCode = [&](const store::RecordView& old) {
        store::Record record(old);
        record.setBytes(code, recoded(old.bytes(code)));
        return record;
    };
    if (const store::RecordList moved = table.withPrefix(from_); moved.size() <= kMostUpdated) {
        for (const store::RecordView old : moved) {
            transaction.edit(definition.path).update(old, withNewCode(old));
        }
        return;
    }
    store::TableEdit& anew = transaction.rewrite(definition.path);
    std::size_t done = 0;
    for (const store::RecordView old : table) {
        old.bytes(code).starts_with(from_) ? anew.append(withNewCode(old)) : anew.append(old);
        if (++done % kRecordsPerReport == 0) {
            report(done, table.size());
        }
    }
}

}  // namespace morvel::upkeep
