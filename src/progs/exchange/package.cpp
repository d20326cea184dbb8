#include "progs/exchange/package.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <algorithm>

#include "store/error.h"
#include "store/file_system.h"
#include "store/gbk.h"
#include "survey/root.h"

namespace morvel::exchange {
namespace {

using store::Field;

constexpr std::uint64_t kLargestManifest = 64 * 1024;
constexpr std::uint64_t kLargestHeader = 64 * 1024;
constexpr int kShownNameLength = 60;
// Most tables of a package are small enough to be read in memory, without a file of scratch.
constexpr std::uint64_t kLargestInMemory = 1 << 20;

const QString& plausible(const QString& path) {
    const std::optional<store::FileStamp> stamp = store::FileStamp::of(path);
    if (!stamp) {
        throw Error("文件不存在或无法读取");
    }
    if (stamp->size > kLargestFile) {
        throw Error("文件过大");
    }
    return path;
}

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
    TableTest(const survey::TableDef& definition, const store::Table& received)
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
        const int row = survey::rowNumber(code);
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

    const survey::TableDef& definition_;
    QString name_;
    store::Schema ours_;
    const Field* code_;
    const Field* rowCode_;
    Pairs numbers_;
    Pairs unlike_;
    std::vector<const Field*> texts_;
};

}  // namespace

QString unitOfRow(const survey::TableDef& table, const store::RecordView& row) {
    const QString code = row.text(table.codeField()).trimmed();
    if (!code.isEmpty()) {
        return QString("%1(%2)").arg(table.noun(), readable(code));
    }
    const std::string_view name = row.bytes(table.nameField());
    const QString shown =
        faultOfText(name).isEmpty() ? gbk::decode(gbk::trimmed(name)).simplified() : QString();
    return table.noun() + (shown.isEmpty() ? "" : "“" + shown.left(kShownNameLength) + "”") + "(代码为空)";
}

QString faultOfField(const store::RecordView& record, const Field& field) {
    if (field.isNumber()) {
        return Decimal::parse(record.bytes(field)) ? QString() : "不是数字";
    }
    return field.type == Field::Type::Text ? faultOfText(record.bytes(field)) : QString();
}

Package::Package(const QString& path, const QString& scratchFolder)
    : scratchFolder_(scratchFolder), archive_(plausible(path)), manifest_(readManifest()) {
    checkEntries();
}

const store::Table& Package::table(const survey::TableDef& definition) {
    auto found = tables_.find(&definition);
    if (found == tables_.end()) {
        found = tables_.emplace(&definition, unpack(*manifest_.find(definition))).first;
    }
    return found->second;
}

const Archive::Entry& Package::entryNamed(const QString& name) const {
    const auto found = std::ranges::find(archive_.entries(), name, &Archive::Entry::name);
    if (found == archive_.entries().end()) {
        throw Error("包内缺少 " + name);
    }
    return *found;
}

Manifest Package::readManifest() const {
    const Archive::Entry& entry = entryNamed(kManifestEntry);
    if (entry.size > kLargestManifest) {
        throw Error("包内清单过大");
    }
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    archive_.extract(entry, text);
    return Manifest::parse(text.data());
}

void Package::checkEntries() const {
    QStringList expected{kManifestEntry};
    std::uint64_t total = 0;
    for (const Manifest::Entry& entry : manifest_.tables) {
        expected << entry.fileName();
        const std::uint64_t size = entryNamed(entry.fileName()).size;
        // Another writer may have chosen wider fields than ours, but not without bounds.
        const std::uint64_t room = kLargestHeader + entry.records * 2 * entry.table->schema().recordSize();
        total += size;
        if (size > room || total > kLargestUnpacked) {
            throw Error(QString("包内的 %1 过大").arg(entry.table->code));
        }
    }
    for (const Archive::Entry& entry : archive_.entries()) {
        if (!expected.removeOne(entry.name)) {
            throw Error(QString("包内有不该有的文件“%1”").arg(readable(entry.name.left(kShownNameLength))));
        }
    }
}

store::Table Package::unpack(const Manifest::Entry& entry) const {
    const survey::TableDef& definition = *entry.table;
    const Archive::Entry& packed = entryNamed(entry.fileName());
    store::Table table = packed.size <= kLargestInMemory ? unpackInMemory(packed, definition)
                                                         : unpackToFile(packed, definition);

    TableTest test(definition, table);
    for (const store::RecordView record : table) {
        test.run(record);
    }
    if (packed.crc32 != entry.crc32 || std::ssize(table) != entry.records) {
        throw Error(QString("%1 与包内清单不符，上报后被改动过").arg(definition.code));
    }
    return table;
}

store::Table Package::unpackInMemory(const Archive::Entry& packed, const survey::TableDef& definition) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive_.extract(packed, buffer);
    return store::Table::fromBytes(buffer.data(), definition.code, definition.key());
}

store::Table Package::unpackToFile(const Archive::Entry& packed, const survey::TableDef& definition) const {
    // The file is gone when this function returns; the table keeps its contents mapped.
    QTemporaryFile file(scratchFolder_ + '/' + survey::kScratchPrefix + "XXXXXX.tmp");
    if (!file.open()) {
        throw Error("无法在 \\Morvel\\temp 中解开上报文件，请检查磁盘空间和权限。");
    }
    archive_.extract(packed, file);
    // A write that the file only buffered fails here, as on a full disk, and the table would seem cut short.
    if (!file.flush()) {
        throw Error("磁盘空间不足，无法解开上报文件");
    }
    return store::Table::fromFile(file.fileName(), definition.key(), definition.code);
}

}  // namespace morvel::exchange
