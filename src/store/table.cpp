/*
 * Answers questions about a table from a snapshot that it shares with the lists it hands out.
 * Ordered access and lookups run through withPrefix(), which gets record numbers from the
 * snapshot; a RecordList pairs those numbers with the snapshot's bytes and copies no record.
 */
#include "store/table.h"

#include "store/snapshot.h"

namespace morvel::store {
namespace {

Snapshot::KeyChoice preferring(const QStringList& key) {
    return [key](const Schema& schema) { return key.isEmpty() ? schema.keyNames() : key; };
}

}  // namespace

Table Table::fromFile(const QString& path, const QStringList& key, const QString& label) {
    return Table(std::make_shared<Snapshot>(path, label.isEmpty() ? path : label, preferring(key)));
}

Table Table::fromBytes(const QByteArray& bytes, const QString& label, const QStringList& key) {
    return Table(std::make_shared<Snapshot>(bytes, label, preferring(key)));
}

const Schema& Table::schema() const {
    return snapshot_->schema();
}

bool Table::hasIndex() const {
    return snapshot_->hasIndex();
}

void Table::checkRead() const {
    snapshot_->checkRead();
}

std::size_t Table::size() const {
    return snapshot_->count() - snapshot_->countDeleted();
}

// empty() has to walk past deleted records, so the check for failed reads comes after it and
// before its answer is used.
std::optional<RecordView> Table::first() const {
    const bool none = empty();
    checkRead();
    return none ? std::nullopt : std::optional(*begin());
}

Table::Iterator Table::begin() const {
    return {schema(), snapshot_->record(0), snapshot_->record(snapshot_->count())};
}

Table::Iterator Table::end() const {
    const char* end = snapshot_->record(snapshot_->count());
    return {schema(), end, end};
}

// Where nothing is deleted, the marks need not be tested. The check comes last because it can only
// tell of reads already made.
RecordList Table::stored() const {
    const bool allLive = snapshot_->countDeleted() == 0;
    std::vector<std::uint32_t> numbers;
    numbers.reserve(size());
    for (std::uint32_t number = 0; number < snapshot_->count(); ++number) {
        if (allLive || !snapshot_->isDeleted(number)) {
            numbers.push_back(number);
        }
    }
    checkRead();
    return {snapshot_, std::move(numbers)};
}

RecordList Table::ordered() const {
    return withPrefix({});
}

// A value that yields no key prefix gives a list of no table, whose schema() is null.
RecordList Table::find(const QString& value) const {
    const std::optional<std::string> prefix = schema().keyPrefix(value);
    return prefix ? withPrefix(*prefix) : RecordList();
}

RecordList Table::withPrefix(std::string_view prefix) const {
    if (prefix.empty() && schema().key().empty()) {
        return stored();
    }
    return {snapshot_, snapshot_->lookUp(prefix)};
}

// The later members are set from snapshot_, not from the moved-from parameter, so snapshot_ must
// stay declared before them. Holding it keeps their raw pointers valid.
RecordList::RecordList(std::shared_ptr<const Snapshot> snapshot, std::vector<std::uint32_t> numbers)
    : snapshot_(std::move(snapshot)),
      numbers_(std::move(numbers)),
      schema_(&snapshot_->schema()),
      records_(snapshot_->record(0)),
      recordSize_(schema_->recordSize()) {}

void RecordList::checkRead() const {
    if (snapshot_) {
        snapshot_->checkRead();
    }
}

// A list of no table has no numbers, so its null schema_ is never dereferenced here.
RecordList RecordList::where(const std::function<bool(const RecordView&)>& condition) const {
    RecordList chosen = *this;
    std::erase_if(chosen.numbers_, [&](std::uint32_t number) {
        return !condition({*schema_, records_ + number * recordSize_});
    });
    return chosen;
}

}  // namespace morvel::store
