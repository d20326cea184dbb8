#include "survey/outside_table.h"

#include <algorithm>
#include <bitset>
#include <map>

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
    const QString text = gbk::decode(bytes);
    if (text.contains(QChar::ReplacementCharacter)) {
        return "含有不是 GBK 汉字编码的字节";
    }
    return std::ranges::any_of(text, [](QChar c) { return c.category() == QChar::Other_Control; })
               ? "含有控制字符"
               : QString();
}

// Tests that a received table can be stored in ours without loss, and holds only what our own forms and
// workbook import would let into it.
class TableTest {
public:
    TableTest(const TableDef& definition, const store::Table& received)
        : definition_(definition),
          name_(definition.code),
          ours_(definition.schema()),
          code_(&received.field(definition.codeField())),
          rowCode_(definition.hasField("bh") ? &received.field("bh") : nullptr) {
        for (const Field& wanted : ours_.fields()) {
            const Field* found = received.schema().find(wanted.name);
            if (!found || found->type != wanted.type) {
                throw Error(
                    QString(found ? "%1 中字段 %2 的类型不对" : "%1 缺少字段 %2").arg(name_, wanted.name));
            }
            if (found->width > wanted.width || found->decimals != wanted.decimals) {
                unlike_.emplace_back(found, &wanted);
            } else if (wanted.isNumber()) {
                numbers_.emplace_back(found, &wanted);
            }
            if (!wanted.isNumber() && found != code_) {
                texts_.push_back(found);
            }
        }
    }

    void run(const store::RecordView& record) {
        if (!isPlain(record.bytes(*code_))) {
            throw Error(QString("%1 中的单位代码含有非法字符").arg(name_));
        }
        for (const Field* field : texts_) {
            if (const QString fault = faultOfText(record.bytes(*field)); !fault.isEmpty()) {
                failAt(record, *field, fault);
            }
        }
        if (rowCode_ && !isRowCode(record.bytes(*rowCode_))) {
            failAt(record, *rowCode_, "不是本表的编号");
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

private:
    // The rows of a table are numbered 01, 02 and so on, as the entry form makes them.
    bool isRowCode(std::string_view code) const {
        const int row = rowNumber(code);
        return row >= 1 && row <= definition_.rowCount();
    }

    [[noreturn]] void failAt(const store::RecordView& record, const Field& field,
                             const QString& fault) const {
        throw Error(QString("%1 中%2的 %3 %4").arg(name_, unitOfRow(definition_, record), field.name, fault));
    }

    void testValue(const store::RecordView& record, const Field& field, const Field& wanted) {
        const auto fail = [&](const char* fault) { failAt(record, field, fault); };
        if (!wanted.isNumber()) {
            if (std::ssize(gbk::trimmed(record.bytes(field))) > wanted.width) {
                fail("过长");
            }
            return;
        }
        const std::optional<Decimal> value = Decimal::parse(record.bytes(field));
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
    QString name_;
    store::Schema ours_;
    const Field* code_;
    const Field* rowCode_;
    Pairs numbers_;
    Pairs unlike_;
    std::vector<const Field*> texts_;
};

struct Unit {
    QString shown;
    std::bitset<100> present;
    std::bitset<100> repeated;
    bool strayRow = false;  // a row whose number is none of the table's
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

void testOutsideTable(const TableDef& definition, const store::Table& received) {
    TableTest test(definition, received);
    for (const store::RecordView record : received) {
        test.run(record);
    }
}

bool hasRowSets(const TableDef& table) {
    return !table.isRegister() && table.family != Family::Transcription && table.hasField("bh");
}

QStringList rowSetFaults(const TableDef& table, const store::RecordList& rows) {
    if (!hasRowSets(table) || rows.empty()) {
        return {};
    }
    const int rowCount = table.rowCount();
    const store::Field& code = rows.front().schema().field(table.codeField());
    const store::Field& rowCode = rows.front().schema().field("bh");
    std::map<std::string, Unit, std::less<>> units;
    Unit* unit = nullptr;
    std::string_view last;
    for (const store::RecordView row : rows) {
        // A unit's rows mostly stand together, so that most rows need no search.
        if (unit == nullptr || row.bytes(code) != last) {
            last = row.bytes(code);
            auto found = units.find(last);
            if (found == units.end()) {
                found = units.emplace(std::string(last), Unit{unitOfRow(table, row)}).first;
            }
            unit = &found->second;
        }
        const int number = rowNumber(row.bytes(rowCode));
        if (number >= 1 && number <= rowCount) {
            (unit->present[number] ? unit->repeated : unit->present).set(number);
        } else {
            unit->strayRow = true;
        }
    }
    QStringList faults;
    for (const auto& [bytes, each] : units) {
        if (each.strayRow) {
            faults << QString("%1 中%2的 bh 不是本表的编号").arg(table.code, each.shown);
        }
        if (const QString missing = absentRows(each.present, rowCount); !missing.isEmpty()) {
            faults << QString("%1 中%2缺少编号 %3 的行").arg(table.code, each.shown, missing);
        }
        if (each.repeated.any()) {
            faults << QString("%1 中%2的编号 %3 重复").arg(table.code, each.shown, rowCodes(each.repeated));
        }
    }
    return faults;
}

}  // namespace morvel::survey
