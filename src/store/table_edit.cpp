#include "store/table_edit.h"

#include <algorithm>
#include <set>

#include "store/error.h"
#include "store/index.h"
#include "store/journal.h"
#include "store/snapshot.h"
#include "store/staged_table.h"
#include "store/store.h"

namespace morvel::store {
namespace {

// A table is packed when a third of it is deleted; a small one always, since that costs nothing.
constexpr std::uint64_t kPackedShare = 3;
constexpr std::uint64_t kSmallTable = 64 * 1024;
constexpr std::uint32_t kLongestIndexTail = 2048;
// An erasure goes through the journal, which holds a run of records in the room of one; beyond this it packs
// the table instead.
constexpr std::uint64_t kLongestErasure = 16 * 1024 * 1024;
constexpr std::size_t kWriteSize = 1024 * 1024;
constexpr std::uint32_t kRecordsPerTick = 4096;

std::uint64_t runsIn(const std::vector<bool>& removed) {
    std::uint64_t runs = 0;
    for (std::size_t number = 0; number < removed.size(); ++number) {
        runs += removed[number] && (number == 0 || !removed[number - 1]) ? 1 : 0;
    }
    return runs;
}

QByteArray toArray(std::string_view bytes) {
    return {bytes.data(), std::ssize(bytes)};
}

Error changedMeanwhile(const Schema& schema) {
    return Error(QString("%1 在此期间已被改动，本次修改没有保存，请重新操作。").arg(schema.label()));
}

}  // namespace

TableEdit::TableEdit(Store& store, const QString& name, std::shared_ptr<const Snapshot> base,
                     const Schema& schema)
    : store_(store),
      name_(name),
      base_(std::move(base)),
      schema_(schema),
      converted_(schema),
      cleared_(!base_),
      appended_(std::make_unique<StagedTable>(*store.journal_, schema)) {}

TableEdit::~TableEdit() = default;

const Schema& TableEdit::schema() const {
    return schema_;
}

void TableEdit::append(const RecordView& record) {
    try {
        appended_->append(conformed(record));
    } catch (const FileError& error) {
        // Many records go to a file of their own before the commit.
        throw error.about("保存", schema_.label());
    }
}

void TableEdit::update(const RecordView& old, const RecordView& record) {
    const std::uint32_t number = numberOf(old);
    const std::string_view bytes = conformed(record);
    if (isRemoved(number)) {
        removed_[number] = false;
        --removedCount_;
    }
    if (bytes == std::string_view(old.data(), bytes.size())) {
        updated_.erase(number);
    } else {
        updated_[number] = bytes;
    }
}

void TableEdit::remove(const RecordView& old) {
    markRemoved(numberOf(old));
}

std::size_t TableEdit::removeIf(const std::function<bool(const RecordView&)>& condition) {
    const std::uint32_t before = removedCount_;
    if (!cleared_) {
        for (const RecordView record : Table(base_)) {
            if (condition(record)) {
                remove(record);
            }
        }
    }
    const std::uint32_t removed = removedCount_ - before;
    for (std::uint32_t number = 0; !cleared_ && number < base_->count(); ++number) {
        if (dbase::isForeignMark(base_->record(number))) {
            markRemoved(number);
            mustPack_ = true;
        }
    }
    return removed;
}

std::size_t TableEdit::removeKey(const QString& value) {
    const std::optional<std::string> prefix = schema_.keyPrefix(value);
    return prefix ? removePrefix(*prefix) : 0;
}

std::size_t TableEdit::removePrefix(std::string_view prefix) {
    dropAppended(prefix);
    const std::uint32_t before = removedCount_;
    if (!cleared_) {
        for (const RecordView record : Table(base_).withPrefix(prefix)) {
            remove(record);
        }
    }
    return removedCount_ - before;
}

void TableEdit::purge() {
    if (cleared_ || !base_->index()->mayHaveStrays(*base_)) {
        return;
    }
    for (std::uint32_t number = 0; number < base_->count(); ++number) {
        if (base_->isStray(number)) {
            markRemoved(number);
            mustPack_ = true;
        }
    }
}

void TableEdit::replace(const QString& value, const std::vector<Record>& records) {
    removeKey(value);
    const RecordList old = cleared_ ? RecordList() : Table(base_).find(value);
    bool sameKeys = old.size() == records.size();
    for (std::size_t i = 0; sameKeys && i < records.size(); ++i) {
        sameKeys = old[i].key() == RecordView(schema_, conformed(records[i]).data()).key();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (sameKeys) {
            update(old[i], records[i]);
        } else {
            append(records[i]);
        }
    }
}

void TableEdit::clear() {
    cleared_ = true;
    removed_.clear();
    removedCount_ = 0;
    updated_.clear();
    dropped_.clear();
    appended_ = std::make_unique<StagedTable>(*store_.journal_, schema_);
}

std::string_view TableEdit::conformed(const RecordView& record) {
    if (!source_.isCopyOf(record.schema())) {
        source_ = record.schema();
        sourceFits_ = schema_.sameLayout(source_);
        converted_.clear();
    }
    if (!sourceFits_) {
        converted_.copyFrom(record);
    }
    return {sourceFits_ ? record.data() : converted_.data(), static_cast<std::size_t>(schema_.recordSize())};
}

std::uint32_t TableEdit::numberOf(const RecordView& old) const {
    if (cleared_ || std::less()(old.data(), base_->record(0)) ||
        !std::less()(old.data(), base_->record(base_->count()))) {
        throw changedMeanwhile(schema_);
    }
    return static_cast<std::uint32_t>((old.data() - base_->record(0)) / schema_.recordSize());
}

void TableEdit::markRemoved(std::uint32_t number) {
    if (!isRemoved(number)) {
        removed_.resize(base_->count());
        removed_[number] = true;
        ++removedCount_;
        updated_.erase(number);
    }
}

void TableEdit::dropAppended(std::string_view prefix) {
    if (appended_->count() > 0) {
        dropped_[std::string(prefix)] = appended_->count();
    }
}

void TableEdit::forEachAppended(const std::function<void(std::string_view)>& visit) {
    std::set<std::size_t> lengths;
    for (const auto& [prefix, count] : dropped_) {
        lengths.insert(prefix.size());
    }
    std::uint32_t position = 0;
    appended_->forEach([&](std::string_view record) {
        const auto dropsRecord = [&](std::size_t length) {
            const auto found = dropped_.find(RecordView(schema_, record.data()).key().substr(0, length));
            return found != dropped_.end() && position < found->second;
        };
        if (std::ranges::none_of(lengths, dropsRecord)) {
            visit(record);
        }
        ++position;
    });
}

bool TableEdit::changesAnything() const {
    if (!base_ || appended_->count() > 0) {
        return true;
    }
    return cleared_ ? store_.current(name_)->count() > 0 : removedCount_ > 0 || !updated_.empty();
}

void TableEdit::checkWritable() const {
    // A new table in the place of one in another spelling: that one is given ours first, so that it is
    // replaced, not left beside.
    if (!base_) {
        store_.exists(name_);
    }
    FileSystem& files = store_.journal_->files();
    const QString path = store_.filePath(name_);
    if (FileStamp::of(path)) {
        files.checkWritable(path);
    }
    // A table written anew is renamed into its folder, and an index without removed keys takes the old one's
    // place there: a folder that refuses it must do so now, not once the journal holds the commit.
    if (cleared_ || (removedCount_ > 0 && (!schema_.key().empty() || wantsPacking()))) {
        try {
            files.checkReplaceable(path);
        } catch (const FileError& error) {
            throw Error(QString("无法保存 %1：不能写入目录 %2，%3。")
                            .arg(schema_.label(), store_.journal_->shown(error.path()), error.reason()));
        }
    }
}

TableChange TableEdit::prepare(const Tick& tick) {
    if (!cleared_ && store_.current(name_)->stamp() != base_->stamp()) {
        throw changedMeanwhile(schema_);
    }
    TableChange change{.table = store_.below(name_), .createsIndex = !base_ && !schema_.key().empty()};
    if (cleared_ || wantsPacking()) {
        change.replacement = stageWhole(tick);
    } else {
        keepIndex();
        change.patches = stagePatches();
    }
    // What it copied of the table, had the disk failed a read, would be zeros.
    if (base_) {
        base_->checkRead();
    }
    base_.reset();
    return change;
}

bool TableEdit::wantsPacking() const {
    const auto erasesMuch = [this] { return runsIn(removed_) * schema_.recordSize() > kLongestErasure; };
    return removedCount_ > 0 && (mustPack_ || base_->stamp().size < kSmallTable || erasesMuch() ||
                                 (base_->countDeleted() + removedCount_) * kPackedShare > base_->count());
}

QString TableEdit::stageWhole(const Tick& tick) {
    if (!cleared_ || !dropped_.empty()) {
        auto whole = std::make_unique<StagedTable>(*store_.journal_, schema_);
        for (std::uint32_t number = 0; !cleared_ && number < base_->count(); ++number) {
            if (tick && (number + 1) % kRecordsPerTick == 0) {
                tick(number + 1, base_->count());
            }
            if (const auto update = updated_.find(number); update != updated_.end()) {
                whole->append(update->second);
            } else if (!base_->isDeleted(number) && !isRemoved(number)) {
                whole->append(base_->bytesOf(number));
            }
        }
        forEachAppended([&](std::string_view record) { whole->append(record); });
        appended_ = std::move(whole);
    }
    return appended_->finish();
}

// An updated record whose key changes is rekeyed as a removed one is, so that a new code for one school
// costs that school's entries, in the index's overlay, not a sort of the whole table.
void TableEdit::keepIndex() {
    if (!schema_.key().empty() && base_->hasIndex()) {
        reusableIndex_ = base_->index();
        deletedAfter_ = base_->countDeleted() + removedCount_;
    }
    for (std::uint32_t number = 0; number < removed_.size(); ++number) {
        if (removed_[number]) {
            rekeyed_.push_back(number);
        }
    }
    for (const auto& [number, record] : updated_) {
        if (RecordView(schema_, base_->record(number)).key() != RecordView(schema_, record.data()).key()) {
            rekeyed_.push_back(number);
        }
    }
    std::ranges::sort(rekeyed_);
    rekeyed_.erase(std::unique(rekeyed_.begin(), rekeyed_.end()), rekeyed_.end());
}

std::vector<Patch> TableEdit::stagePatches() {
    std::vector<Patch> patches;
    for (const auto& [number, record] : updated_) {
        patches.push_back({base_->offsetOf(number), toArray(record)});
    }
    stageRemovals(patches);
    const std::uint32_t added = stageAppends();
    if (added > 0) {
        patches.push_back({base_->offsetOf(base_->count()), " "});
    }
    patches.push_back({dbase::kDateOffset, toArray(dbase::dateAndCount(base_->count() + added))});
    return patches;
}

// A removed record gets our mark and is blanked behind it, and a run of them is one patch that repeats it.
void TableEdit::stageRemovals(std::vector<Patch>& patches) {
    QByteArray erased(schema_.recordSize(), ' ');
    erased[0] = erased[1] = dbase::kDeleted;
    Patch* run = nullptr;
    for (std::uint32_t number = 0, left = removedCount_; left > 0; ++number) {
        if (!removed_[number]) {
            continue;
        }
        const std::uint64_t offset = base_->offsetOf(number);
        if (run && run->offset + run->repeat * erased.size() == offset) {
            ++run->repeat;
        } else {
            run = &patches.emplace_back(Patch{offset, erased});
        }
        --left;
    }
}

// The records go behind the table at once, so that a full disk shows before the commit. The end mark stays
// in the place of the first one's leading blank, and hides them from other programs too.
std::uint32_t TableEdit::stageAppends() {
    const std::uint64_t end = base_->offsetOf(base_->count());
    std::uint64_t offset = end;
    std::uint32_t added = 0;
    std::string buffer;
    const auto flush = [&] {
        endBeforeAppends_ = end;
        if (offset == end) {
            buffer.front() = dbase::kEndOfFile;
        }
        store_.journal_->files().write(store_.filePath(name_), {{offset, buffer}});
        offset += buffer.size();
        buffer.clear();
    };
    forEachAppended([&](std::string_view record) {
        buffer += record;
        ++added;
        if (buffer.size() >= kWriteSize) {
            flush();
        }
    });
    if (added > 0) {
        buffer += dbase::kEndOfFile;
        flush();
    }
    return added;
}

void TableEdit::withdrawAppends() {
    try {
        if (endBeforeAppends_ && !store_.journal_->unfinished()) {
            store_.journal_->files().truncate(store_.filePath(name_), *endBeforeAppends_ + 1);
        }
    } catch (const Error&) {
        // They only take up room: nothing reads behind the end mark.
    }
}

void TableEdit::refreshIndex(const Tick& tick) {
    if (schema_.key().empty()) {
        return;
    }
    const auto table = store_.current(name_);
    const QString path = Snapshot::indexPath(store_.filePath(name_));
    try {
        const bool shortTail =
            reusableIndex_ && table->count() - reusableIndex_->covered() <= kLongestIndexTail;
        if (shortTail && rekeyed_.empty()) {
            table->describeIn(*reusableIndex_, deletedAfter_);
            table->takeUpWrittenIndex();
        } else if (shortTail && removedCount_ == 0) {
            // The old keys of removed records go from the file; those of rekeyed ones may stay, void.
            table->overlayIndex(*reusableIndex_, deletedAfter_, rekeyed_, tick);
        } else if (reusableIndex_) {
            table->extendIndex(*reusableIndex_, deletedAfter_, rekeyed_, tick);
        } else if (table->hasIndex()) {
            table->reindex(tick);
        }
    } catch (const Error&) {
        if (cleared_ || removedCount_ > 0) {
            forgetRemovedKeys(path);
        }
        throw;
    }
}

// The old index file would keep the keys of the removed records, whether they were erased in place or the
// table was written anew.
void TableEdit::forgetRemovedKeys(const QString& indexPath) {
    Snapshot::forgetIndex(store_.journal_->files(), indexPath);
}

}  // namespace morvel::store
