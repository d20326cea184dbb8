#include "survey/outside_table.h"

#include <QSet>

#include <algorithm>
#include <bitset>
#include <map>
#include <optional>

#include "store/decimal.h"
#include "store/digits.h"
#include "store/error.h"
#include "store/gbk.h"

namespace morvel::survey {
namespace {

using store::Field;

constexpr int kShownNameLength = 60;

bool isPlain(std::string_view bytes) {
    return std::ranges::all_of(bytes, [](char c) { return c >= ' ' && c <= '~'; });
}

// Whether the bytes are GBK text that a clerk could have typed: no control character, nothing undecodable.
QString faultOfText(std::string_view bytes) {
    bytes = gbk::trimmed(bytes);
    if (isPlain(bytes)) {
        return {};
    }
    const gbk::Faults faults = gbk::faultsOf(bytes);
    return faults.undecodable ? "含有不是 GBK 汉字编码的字节" : faults.control ? "含有控制字符" : QString();
}

// Tests that a received table can be stored in ours without loss, and holds only what our own forms and
// workbook import would let into it.
class TableTest {
public:
    TableTest(const TableDef& definition, const store::Table& received, const QString& shown,
              Completeness completeness, Codes codes)
        : definition_(definition),
          codes_(codes),
          name_(shown),
          ours_(definition.schema()),
          code_(&received.field(definition.codeField())),
          rowCode_(definition.hasField("bh") ? &received.field("bh") : nullptr),
          // The row codes of a table of row sets are tested with its sets, which name every stray one.
          testsRowCode_(rowCode_ && !hasRowSets(definition)) {
        for (const Field& wanted : ours_.fields()) {
            const Field* found = received.schema().find(wanted.name);
            if (!found && completeness == Completeness::Partial) {
                continue;
            }
            if (!found || found->type != wanted.type) {
                throw Error(
                    QString(found ? "%1 中字段 %2 的类型不对" : "%1 缺少字段 %2").arg(name_, wanted.name));
            }
            if ((found->width > wanted.width || found->decimals != wanted.decimals) &&
                (found != code_ || codes_ == Codes::Tested)) {
                unlike_.emplace_back(found, &wanted);
            } else if (wanted.isNumber()) {
                numbers_.emplace_back(found, &wanted);
            }
            if (!wanted.isNumber() && found != code_) {
                texts_.push_back(found);
            }
        }
    }

    // Every fault of the record's fields is noted, not only the first.
    void run(const store::RecordView& record) {
        // A code of printable text, full-width digits included, is shown as it stands, and then refused as
        // no code; one of other bytes could not be shown.
        if (codes_ == Codes::Tested && !isPlain(record.bytes(*code_)) &&
            !faultOfText(record.bytes(*code_)).isEmpty()) {
            note(QString("%1 中的单位代码含有非法字符").arg(name_));
            return;
        }
        for (const Field* field : texts_) {
            if (const QString fault = faultOfText(record.bytes(*field)); !fault.isEmpty()) {
                failAt(record, *field, fault);
            }
        }
        if (testsRowCode_ && !isRowCode(record.bytes(*rowCode_))) {
            // Named by the code found, as the tables of row sets name theirs.
            const QString found = readable(record.text(*rowCode_).trimmed());
            note(QString("%1 中，%2的编号 %3 不是本表的编号")
                     .arg(name_, unitOfRow(definition_, record), found.isEmpty() ? "(空)" : found));
        }
        for (const auto& [field, wanted] : numbers_) {
            // Nearly all figures are plain and small, and need no second look.
            const std::int64_t value =
                store::digits::hundredths(record.data() + field->offset, field->width, field->decimals);
            if (value < 0) {
                testValue(record, *field, *wanted);
            }
        }
        for (const auto& [field, wanted] : unlike_) {
            testValue(record, *field, *wanted);
        }
    }

    const QStringList& faults() const { return faults_; }

private:
    // The rows of a table are numbered 01, 02 and so on, as the entry form makes them.
    bool isRowCode(std::string_view code) const {
        const int row = rowNumber(code);
        return row >= 1 && row <= definition_.rowCount();
    }

    // "工基2 中，学校(370102001001)编号 01 的 列1 不是数字"
    void failAt(const store::RecordView& record, const Field& field, const QString& fault) {
        const int row = rowCode_ && &field != rowCode_ ? rowNumber(record.bytes(*rowCode_)) : 0;
        const QString text =
            QString("%1 中，%2%3的 %4 %5")
                .arg(name_, unitOfRow(definition_, record), row > 0 ? "编号 " + rowCode(row) + " " : "",
                     fieldShown(definition_, field.name), fault);
        note(text);
    }

    // A repeated row says its fault once; the repeat is a fault of its own.
    void note(const QString& text) {
        if (!named_.contains(text)) {
            named_.insert(text);
            faults_ << text;
        }
    }

    void testValue(const store::RecordView& record, const Field& field, const Field& wanted) {
        const auto fail = [&](const char* fault) { failAt(record, field, fault); };
        if (!wanted.isNumber()) {
            if (std::ssize(gbk::trimmed(record.bytes(field))) > wanted.width) {
                fail("过长");
            }
            return;
        }
        // The store reads a NUL as a blank, as some writers pad with it, but would copy it as it stands.
        const std::string_view bytes = record.bytes(field);
        const std::optional<Decimal> value =
            bytes.find('\0') == std::string_view::npos ? Decimal::parse(bytes) : std::nullopt;
        if (!value) {
            fail("不是数字");
        } else if (value->rounded(wanted.decimals) != *value) {
            fail("不是整数");
        } else if (value->toString(wanted.decimals).size() > wanted.width) {
            fail("位数过多");
        }
    }

    using Pairs = std::vector<std::pair<const Field*, const Field*>>;  // theirs and ours

    const TableDef& definition_;
    Codes codes_;
    QString name_;
    store::Schema ours_;
    const Field* code_;
    const Field* rowCode_;
    bool testsRowCode_;
    Pairs numbers_;
    Pairs unlike_;
    std::vector<const Field*> texts_;
    QStringList faults_;
    QSet<QString> named_;
};

constexpr std::size_t kRecordsPerTick = 4096;

struct Unit {
    store::RecordView first;  // which names it, where it has a fault
    std::bitset<100> present;
    std::bitset<100> repeated;
    QStringList strayCodes;  // as found, of the rows whose number is none of the table's
};

// "02、04" for the rows set in `rows`.
QString rowCodes(const std::bitset<100>& rows) {
    QStringList codes;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        if (rows[row]) {
            codes << rowCode(static_cast<int>(row));
        }
    }
    return codes.join(u'、');
}

}  // namespace

QString readable(QString text) {
    // A line break or a tab only parts words.
    for (QChar& character : text) {
        if (character.isSpace() && character.category() == QChar::Other_Control) {
            character = u' ';
        }
    }
    return gbk::printable(text);
}

QString unitOfRow(const TableDef& table, const store::RecordView& row) {
    const QString code = row.text(table.codeField()).trimmed();
    if (!code.isEmpty()) {
        return QString("%1(%2)").arg(table.noun(), readable(code));
    }
    const std::string_view name = row.bytes(table.nameField());
    const QString shown =
        faultOfText(name).isEmpty() ? gbk::decode(gbk::trimmed(name)).simplified() : QString();
    return table.noun() + (shown.isEmpty() ? "" : "“" + shown.left(kShownNameLength) + "”") + "(代码为空)";
}

QString faultOfField(const store::RecordView& record, const store::Field& field) {
    if (field.isNumber()) {
        return Decimal::parse(record.bytes(field)) ? QString() : "不是数字";
    }
    return field.type == store::Field::Type::Text ? faultOfText(record.bytes(field)) : QString();
}

QString fieldShown(const TableDef& table, const QString& field) {
    const QString name = field.toLower();
    bool isNumber = false;
    const int column = name.startsWith('x') ? name.mid(1).toInt(&isNumber) : 0;
    return isNumber && column >= 1 && column <= table.columnCount() ? "列" + QString::number(column)
                                                                    : table.headerOf(name);
}

QStringList outsideTableFaults(const TableDef& definition, const store::Table& received, const QString& shown,
                               Completeness completeness, const store::Tick& tick, Codes codes) {
    TableTest test(definition, received, shown, completeness, codes);
    const std::size_t total = tick ? received.size() : 0;
    std::size_t read = 0;
    for (const store::RecordView record : received) {
        test.run(record);
        if (tick && ++read % kRecordsPerTick == 0) {
            tick(read, total);
        }
    }
    return test.faults();
}

void testOutsideTable(const TableDef& definition, const store::Table& received, const QString& shown,
                      Completeness completeness, const store::Tick& tick) {
    if (const QStringList faults = outsideTableFaults(definition, received, shown, completeness, tick);
        !faults.isEmpty()) {
        throw Error(faults.front());
    }
}

store::Record inStoredForm(const store::RecordView& row) {
    store::Record stored(row);
    for (const Field& field : row.schema().fields()) {
        if (field.isNumber()) {
            stored.setNumber(field, row.number(field));
        }
    }
    return stored;
}

bool hasRowSets(const TableDef& table) {
    return !table.isRegister() && table.family != Family::Transcription && table.hasField("bh");
}

QStringList rowSetFaults(const TableDef& table, const store::RecordList& rows, const QString& shown,
                         Completeness completeness, const store::Tick& tick) {
    if (!hasRowSets(table) || rows.empty()) {
        return {};
    }
    const int rowCount = table.rowCount();
    const store::Field& code = rows.front().schema().field(table.codeField());
    const store::Field& rowCode = rows.front().schema().field("bh");
    std::map<std::string_view, Unit> units;
    Unit* unit = nullptr;
    std::string_view last;
    std::size_t read = 0;
    for (const store::RecordView row : rows) {
        if (tick && ++read % kRecordsPerTick == 0) {
            tick(read, rows.size());
        }
        // A unit's rows mostly stand together, so that most rows need no search.
        if (unit == nullptr || row.bytes(code) != last) {
            last = row.bytes(code);
            auto found = units.find(last);
            if (found == units.end()) {
                found = units.emplace(last, Unit{row}).first;
            }
            unit = &found->second;
        }
        const int number = rowNumber(row.bytes(rowCode));
        if (number >= 1 && number <= rowCount) {
            (unit->present[number] ? unit->repeated : unit->present).set(number);
        } else if (const QString found = readable(row.text(rowCode).trimmed());
                   !unit->strayCodes.contains(found)) {
            unit->strayCodes << found;
        }
    }
    QStringList faults;
    for (const auto& entry : units) {
        const auto& each = entry.second;
        std::optional<QString> named;
        const auto unitShown = [&]() -> const QString& {
            return named ? *named : named.emplace(unitOfRow(table, each.first));
        };
        if (!each.strayCodes.isEmpty()) {
            QStringList found = each.strayCodes;
            std::ranges::replace(found, QString(), QString("(空)"));
            faults << QString("%1 中，%2的编号 %3 不是本表的编号").arg(shown, unitShown(), found.join(u'、'));
        }
        if (const QString missing = absentRows(each.present, rowCount);
            !missing.isEmpty() && completeness == Completeness::Whole) {
            faults << QString("%1 中，%2缺少编号 %3 的行").arg(shown, unitShown(), missing);
        }
        if (each.repeated.any()) {
            faults << QString("%1 中，%2的编号 %3 重复").arg(shown, unitShown(), rowCodes(each.repeated));
        }
    }
    return faults;
}

}  // namespace morvel::survey
