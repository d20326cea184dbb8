/*
 * Keeps the keys of a table's records as sorted, checksummed entries, so that the records whose
 * key begins with a prefix are found by binary search. Entries made by build() cover the records
 * that the table then had; later records are read from the table into a sorted tail, and covered
 * records whose key has changed get new entries in an overlay that voids their old ones. lookUp()
 * merges these three sources and compares each hit with the record itself. load() accepts a file
 * only if its header matches the table's present stamp and the key's layout. Where damage or
 * disagreement is noticed, the answer is null or no value, and not a partial result.
 */
#include "store/index.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <numeric>

#include "store/checksum.h"
#include "store/error.h"
#include "store/snapshot.h"

namespace morvel::store {
namespace {

// The second edition counts every marked record as deleted, and those that another program marked as strays;
// the third knows when its table was seen; the fourth knows it by the disk's clock, and the table also by the
// time at which the disk saw it change; the fifth keeps a reading of the disk's clock from before the table
// was seen, and has the overlay. A file of an earlier one is rebuilt.
constexpr std::uint64_t kFormat = 0x3558444C56524F4D;
// The overlay holds at most this share of the covered entries: a save that would make it larger builds the
// index anew, which so comes once in that many rekeyed records.
constexpr std::size_t kOverlayShare = 64;
// Each block of this many entries has a checksum of its own, so a lookup verifies just the blocks
// that its search relied on and not the whole file.
constexpr std::size_t kBlockEntries = 64;
constexpr std::size_t kNumberSize = 4;
constexpr std::size_t kSumSize = 8;
constexpr std::uint32_t kRecordsPerTick = 4096;

// Entries side by side. The record number is big-endian, so that comparing whole entries as bytes puts
// equal keys in stored order.
struct Entries {
    std::size_t size() const { return bytes.size() / entrySize; }
    std::string_view operator[](std::size_t i) const { return {bytes.data() + i * entrySize, entrySize}; }
    // The last block may be short: substr() stops at the end of the bytes, both when the sums are
    // made and when they are checked.
    std::string_view block(std::size_t i) const {
        return bytes.substr(i * kBlockEntries * entrySize, kBlockEntries * entrySize);
    }
    Entries slice(std::size_t first, std::size_t last) const {
        return {bytes.substr(first * entrySize, (last - first) * entrySize), entrySize};
    }

    // The first entry not below the prefix, and the first one above it, each compared by as many
    // bytes as the prefix has. For keys AA, AB, AB, B and the prefix AB this gives 1 and 3. An
    // empty prefix gives all entries.
    std::pair<std::size_t, std::size_t> range(std::string_view prefix) const {
        const std::size_t first = boundary(0, prefix, std::less());
        return {first, boundary(first, prefix, std::less_equal())};
    }

    // The first entry from `low` on that does not begin `before` the prefix. The search looks at it and at
    // the one in front of it: if these two are intact, the answer is right whatever else is damaged.
    template <typename Before>
    std::size_t boundary(std::size_t low, std::string_view prefix, Before before) const {
        for (std::size_t high = size(); low < high;) {
            const std::size_t middle = low + (high - low) / 2;
            if (before((*this)[middle].substr(0, prefix.size()), prefix)) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }

    std::string_view bytes;
    std::size_t entrySize;
};

// Both inputs must be sorted already. The visitor gets views into them, so their bytes must stay
// in place until it has used the entry.
template <typename Visit>
[[gnu::always_inline]] inline void merge(const Entries& a, const Entries& b, Visit visit) {
    const std::size_t sizeA = a.size();
    const std::size_t sizeB = b.size();
    std::size_t i = 0;
    for (std::size_t j = 0; j < sizeB;) {
        visit(i < sizeA && a[i] < b[j] ? a[i++] : b[j++]);
    }
    for (; i < sizeA; ++i) {
        visit(a[i]);
    }
}

// Rounded up, so that a partial last block has its sum as well: 130 entries need (130 + 63) / 64 =
// 3 blocks, and none need 0.
std::size_t blocksFor(std::size_t entries) {
    return (entries + kBlockEntries - 1) / kBlockEntries;
}

// The format number is drawn through the offset and width of each key field in turn, with each
// checksum seeding the next. An index made for other key fields, or for the same ones in another
// order, so fails the comparison in load().
std::uint64_t formatFor(const Schema& schema) {
    std::uint64_t format = kFormat;
    for (const Field& field : schema.key()) {
        format = checksum(std::to_string(field.offset) + '+' + std::to_string(field.width), format);
    }
    return format;
}

std::uint64_t countStrays(const Snapshot& table, std::uint32_t first, std::uint32_t last) {
    std::uint64_t strays = 0;
    for (std::uint32_t number = first; number < last; ++number) {
        strays += table.isStray(number) ? 1 : 0;
    }
    return strays;
}

std::uint64_t countStrays(const Snapshot& table, const std::vector<std::uint32_t>& numbers) {
    return std::count_if(numbers.begin(), numbers.end(),
                         [&](std::uint32_t number) { return table.isStray(number); });
}

// Whether the key of the record, its fields side by side, begins with `prefix`.
bool keyBegins(const Snapshot& table, std::uint32_t number, std::string_view prefix) {
    for (const Field& field : table.schema().key()) {
        if (prefix.empty()) {
            break;
        }
        // The prefix may end inside a field, and only the part that it reaches is compared. With
        // fields of 4 and 6 bytes, a prefix of 5 bytes compares 4 in the first and 1 in the
        // second.
        const std::size_t width = std::min<std::size_t>(field.width, prefix.size());
        if (std::string_view(table.record(number) + field.offset, width) != prefix.substr(0, width)) {
            return false;
        }
        prefix.remove_prefix(width);
    }
    return true;
}

// Writes at `out` and moves it behind the entry. The caller must have made room for the key width
// and the record number.
void appendEntry(const Snapshot& table, std::uint32_t number, char*& out) {
    for (const Field& field : table.schema().key()) {
        out = std::copy_n(table.record(number) + field.offset, field.width, out);
    }
    qToBigEndian<quint32>(number, out);
    out += kNumberSize;
}

// The sorted entries of the records from `first` on, and of those in `also`.
std::string sortedEntries(const Snapshot& table, std::uint32_t first,
                          const std::vector<std::uint32_t>& also = {}, const Tick& tick = {}) {
    const std::size_t entrySize = table.schema().keyWidth() + kNumberSize;
    // `first` must not exceed the table's count, or the unsigned difference wraps round. When it
    // equals the count, only the records in `also` are read.
    std::string stored((also.size() + table.count() - first) * entrySize, '\0');
    char* out = stored.data();
    for (const std::uint32_t number : also) {
        appendEntry(table, number, out);
    }
    for (std::uint32_t number = first; number < table.count(); ++number) {
        appendEntry(table, number, out);
        // Progress counts the records from `first` on, not those in `also`, and is told at whole
        // multiples only: 10000 records give calls at 4096 and 8192, and none at the end.
        if (tick && (number - first + 1) % kRecordsPerTick == 0) {
            tick(number - first + 1, table.count() - first);
        }
    }
    const Entries entries{stored, entrySize};
    // Positions are sorted in place of the entries, so that the sort moves four bytes at a time
    // whatever the width of the key.
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&](std::uint32_t a, std::uint32_t b) { return entries[a] < entries[b]; };
    if (std::is_sorted(order.begin(), order.end(), before)) {
        return stored;
    }
    // A merge sort, since tables are mostly long runs that are in order already.
    std::stable_sort(order.begin(), order.end(), before);
    std::string sorted;
    sorted.reserve(stored.size());
    for (const std::uint32_t position : order) {
        sorted += entries[position];
    }
    return sorted;
}

// The entries without those of the given records.
std::string without(const Entries& entries, const std::vector<std::uint32_t>& numbers) {
    std::string kept;
    kept.reserve(entries.bytes.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view entry = entries[i];
        // The search needs `numbers` in ascending order. The entries that stay keep their order,
        // so the result can go straight into merge().
        if (!std::ranges::binary_search(numbers,
                                        qFromBigEndian<quint32>(entry.data() + entry.size() - kNumberSize))) {
            kept += entry;
        }
    }
    return kept;
}

}  // namespace

// Where the overlay begins: behind the header, the covered entries and their block sums. For 130
// entries of 14 bytes that is 1820 + 3 * 8 = 1844 bytes after the header. The product is taken in
// 64 bits, since a 32-bit one could overflow for a large table.
std::uint64_t Index::overlayOffset(std::uint32_t covered, std::size_t entrySize) {
    return sizeof(Header) + std::uint64_t{covered} * entrySize + blocksFor(covered) * kSumSize;
}

// Null means that there is no usable index for this table as it is now, whether the file cannot be
// opened, is damaged or belongs to another state of the table; the cases are not told apart.
std::shared_ptr<const Index> Index::load(const QString& path, const Snapshot& table) {
    const auto index = std::make_shared<Index>();
    try {
        index->file_ = std::make_unique<MappedFile>(path);
    } catch (const Error&) {
        return nullptr;
    }
    const std::string_view bytes = index->bytes_ = index->file_->bytes();
    if (bytes.size() < sizeof(Header)) {
        return nullptr;
    }
    Header& header = index->header_;
    std::memcpy(&header, bytes.data(), sizeof header);
    index->entrySize_ = table.schema().keyWidth() + kNumberSize;
    const std::uint64_t overlayAt = overlayOffset(header.covered, index->entrySize_);
    // Each overlaid record takes an entry and, in a list behind all those entries, its number once
    // more.
    const std::uint64_t size = overlayAt + std::uint64_t{header.overlaid} * (index->entrySize_ + kNumberSize);
    // The header is made again from its own fields with the table's present stamp, and its sum
    // computed anew. The file's bytes equal it only if the stamp is the same and the stored sum is
    // right. The sums of the covered entries are not checked here but when intact() is asked.
    const bool fits =
        header.format == formatFor(table.schema()) && bytes.size() == size &&
        header.covered <= table.count() && header.deleted <= table.count() &&
        bytes.starts_with(index->header(table.stamp(), header.deleted, header.seen, header.clock));
    if (!fits || index->failed()) {
        return nullptr;
    }
    const std::string_view overlay = bytes.substr(overlayAt);
    // The seed comes from the covered entries, which ties the overlay to them: one written for
    // other entries does not pass, even if its own bytes are whole.
    if (checksum(overlay, header.seed) != header.overlaySum) {
        return nullptr;
    }
    index->overlay_ = overlay.substr(0, header.overlaid * index->entrySize_);
    std::vector<std::uint32_t>& numbers = index->overlaidNumbers_;
    numbers.resize(header.overlaid);
    for (std::uint32_t i = 0; i < header.overlaid; ++i) {
        numbers[i] = qFromBigEndian<quint32>(overlay.data() + index->overlay_.size() + i * kNumberSize);
        // Strictly ascending, as the binary searches and set unions over these numbers need it. A
        // number from `covered` on belongs to the tail and would be found twice.
        if ((i > 0 && numbers[i] <= numbers[i - 1]) || numbers[i] >= header.covered) {
            return nullptr;
        }
    }
    return !index->failed() ? index : nullptr;
}

// `rekeyed` must be ascending and must name the covered records whose key changed since `earlier`
// was made, as the entries of all others are taken over without a look at the table. Without an
// `earlier`, every record is read.
std::shared_ptr<const Index> Index::build(const Snapshot& table, const Index* earlier,
                                          const std::vector<std::uint32_t>& rekeyed, const Tick& tick) {
    // All of the earlier entries are verified before any is taken over, since the new sums would
    // otherwise confirm damaged bytes as good ones.
    if (earlier && !earlier->intact(0, earlier->covered())) {
        earlier = nullptr;
    }
    // First, since it reads the flag of every record: a damaged table stops here, before its claimed size
    // has cost any memory.
    const std::uint32_t deleted = table.countDeleted();
    const auto index = std::make_shared<Index>();
    const std::size_t entrySize = index->entrySize_ = table.schema().keyWidth() + kNumberSize;
    const std::uint32_t firstAdded = earlier ? earlier->covered() : 0;
    // Those behind the covered ones are read afresh anyway; so are those of the overlay, whose entries
    // before are void.
    std::vector<std::uint32_t> covered;
    if (earlier) {
        // If the earlier index covers 100 records, `rekeyed` is 5, 40, 120 and its overlay has 40
        // and 60, then 5, 40 and 60 are collected here. Record 120 is left to the pass over the
        // added records; taking it here too would give it two entries.
        const auto changed = std::ranges::lower_bound(rekeyed, firstAdded);
        std::set_union(rekeyed.begin(), changed, earlier->overlaidNumbers_.begin(),
                       earlier->overlaidNumbers_.end(), std::back_inserter(covered));
    }
    const std::string added = sortedEntries(table, firstAdded, covered, tick);
    const std::string kept =
        covered.empty() ? std::string() : without({earlier->entries(), entrySize}, covered);

    std::string& bytes = index->built_;
    bytes.reserve(sizeof(Header) + table.count() * entrySize + blocksFor(table.count()) * kSumSize);
    // Room for the header, which can be filled in only at the end, as its seed is computed from
    // the entries behind it.
    bytes.resize(sizeof(Header));
    const std::string_view earlierEntries = !earlier ? "" : covered.empty() ? earlier->entries() : kept;
    merge({earlierEntries, entrySize}, {added, entrySize}, [&](std::string_view entry) { bytes += entry; });

    const Entries entries{std::string_view(bytes).substr(sizeof(Header)), entrySize};
    Header& header = index->header_;
    header = {};
    header.format = formatFor(table.schema());
    header.table = table.stamp();
    // The block sums are seeded with this plus the block's position, so a block with the bytes of
    // another place or another index does not pass.
    header.seed = checksum(entries.bytes);
    header.covered = table.count();
    header.deleted = deleted;
    // This may count a record twice, once in the earlier number and once as rekeyed. The code here
    // asks only whether the number is above zero.
    header.strays = (earlier ? earlier->header_.strays : 0) + countStrays(table, covered) +
                    countStrays(table, firstAdded, table.count());
    header.overlaySum = checksum("", header.seed);
    std::string sums(blocksFor(table.count()) * kSumSize, '\0');
    for (std::size_t block = 0; block < blocksFor(table.count()); ++block) {
        qToLittleEndian<quint64>(checksum(entries.block(block), header.seed + block),
                                 &sums[block * kSumSize]);
    }
    bytes += sums;
    bytes.replace(0, sizeof header, index->header(header.table, header.deleted, header.seen, header.clock));
    // Taken last, because `bytes_` is a view and the string must have its final contents and place
    // before it is looked at.
    index->bytes_ = bytes;
    return index;
}

// No value means that the index cannot answer; an empty list means that no record matches. The
// numbers come in key order, equal keys in stored order, and deleted records are among them.
std::optional<std::vector<std::uint32_t>> Index::lookUp(const Snapshot& table,
                                                        std::string_view prefix) const {
    const Entries sorted{entries(), entrySize_};
    const auto [first, last] = sorted.range(prefix);
    // One entry more on either side, since those neighbours decided where the range ends. For
    // matches 64 to 70 the entries 63 to 71 are checked, and so blocks 0 and 1.
    if (!intact(first == 0 ? 0 : first - 1, std::min(last + 1, sorted.size()))) {
        return std::nullopt;
    }
    // Made by the first lookup and kept for later ones, which must therefore pass the same state
    // of the table.
    if (!tail_) {
        tail_ = sortedEntries(table, covered());
    }
    const Entries tail{*tail_, entrySize_};
    const auto [tailFirst, tailLast] = tail.range(prefix);

    // The covered ones as they are now: those of the overlay in the place of their void entries.
    Entries current = sorted.slice(first, last);
    // Declared outside the branch because `current` looks into it until the last merge is done.
    std::string overlaid;
    if (!overlay_.empty()) {
        const Entries overlay{overlay_, entrySize_};
        const auto [overlayFirst, overlayLast] = overlay.range(prefix);
        const std::string kept = without(current, overlaidNumbers_);
        overlaid.reserve(kept.size() + (overlayLast - overlayFirst) * entrySize_);
        merge({kept, entrySize_}, overlay.slice(overlayFirst, overlayLast),
              [&](std::string_view entry) { overlaid += entry; });
        current = {overlaid, entrySize_};
    }

    std::vector<std::uint32_t> numbers(current.size() + tailLast - tailFirst);
    std::uint32_t* next = numbers.data();
    std::uint32_t highest = 0;
    merge(current, tail.slice(tailFirst, tailLast), [&](std::string_view entry) {
        *next = qFromBigEndian<quint32>(entry.data() + entry.size() - kNumberSize);
        highest = std::max(highest, *next++);
    });
    // Must come before the loop below, which reads the record of each number.
    if (!numbers.empty() && highest >= table.count()) {
        return std::nullopt;
    }
    // A record whose key no longer fits its entry makes the whole answer void. One that has come
    // to match while its entry stands elsewhere is not noticed here.
    for (const std::uint32_t number : numbers) {
        if (!keyBegins(table, number, prefix)) {
            return std::nullopt;
        }
    }
    return numbers;
}

// Whether the table could have changed again without a visible change of its status time. Either a
// clock reading later than that change or a sighting at least one clock step after it rules this
// out. With a change at 1000 and a step of 10, a clock of 1000 and a sighting at 1005 are racy; a
// clock of 1001 or a sighting at 1010 is not.
bool Index::racy(const Snapshot& table, std::optional<std::int64_t> seen) const {
    const std::int64_t changed = table.stamp().statusChanged;
    return !table.keepsStatusTimes() ||
           (header_.clock <= changed && seen.value_or(header_.seen) < changed + kClockStep);
}

// The thorough check, which reads every entry and the flags of every record, where lookUp() looks
// only at what it returns.
bool Index::agrees(const Snapshot& table) const {
    const std::size_t keyWidth = table.schema().keyWidth();
    const Entries sorted{entries(), entrySize_};
    if (!intact(0, sorted.size())) {
        return false;
    }
    // The void entries aside, which have the keys that the records had.
    const Entries parts[] = {sorted, {overlay_, entrySize_}};
    std::vector<std::uint32_t> overlaidNumbers;
    for (const bool inOverlay : {false, true}) {
        const Entries& part = parts[inOverlay ? 1 : 0];
        for (std::size_t i = 0; i < part.size(); ++i) {
            const std::string_view entry = part[i];
            const auto number = qFromBigEndian<quint32>(entry.data() + keyWidth);
            if (inOverlay) {
                overlaidNumbers.push_back(number);
            } else if (overlaid(number)) {
                continue;
            }
            if (number >= table.count() || !keyBegins(table, number, entry.substr(0, keyWidth))) {
                return false;
            }
        }
    }
    // The overlay's entries stand in key order, the list in number order. Once sorted, they must
    // be equal, so that each voided entry has exactly one in its place.
    std::ranges::sort(overlaidNumbers);
    if (overlaidNumbers != overlaidNumbers_) {
        return false;
    }
    std::uint32_t deleted = 0;
    for (std::uint32_t number = 0; number < table.count(); ++number) {
        deleted += table.isDeleted(number) ? 1 : 0;
    }
    const bool strays = countStrays(table, 0, covered()) > 0;
    // The stored number of strays may be too high but must not be zero when there are some, or
    // mayHaveStrays() would deny them.
    return deleted == header_.deleted && (!strays || header_.strays > 0);
}

bool Index::mayHaveStrays(const Snapshot& table) const {
    return header_.strays > 0 || countStrays(table, covered(), table.count()) > 0;
}

std::string Index::headerFor(const Snapshot& table, std::uint32_t deleted, std::int64_t seen) const {
    return header(table.stamp(), deleted, seen, table.clock());
}

std::string Index::header(const FileStamp& table, std::uint32_t deleted, std::int64_t seen,
                          std::int64_t clock) const {
    return headerBytes(header_, table, deleted, seen, clock);
}

// The header comes by value, so the index's own stays as it was. The sum covers all bytes in front
// of it and must therefore stay the last member. `bytes` is a view of the header, so the copy
// returned holds the new sum.
std::string Index::headerBytes(Header header, const FileStamp& table, std::uint32_t deleted,
                               std::int64_t seen, std::int64_t clock) {
    header.table = table;
    header.deleted = deleted;
    header.seen = seen;
    header.clock = clock;
    const std::string_view bytes(reinterpret_cast<const char*>(&header), sizeof header);
    header.sum = checksum(bytes.substr(0, sizeof header - sizeof header.sum));
    return std::string(bytes);
}

std::string Index::Overlay::headerFor(const Snapshot& table, std::uint32_t deleted, std::int64_t seen) const {
    Header header;
    std::memcpy(&header, header_.data(), sizeof header);
    return headerBytes(header, table.stamp(), deleted, seen, table.clock());
}

std::optional<Index::Overlay> Index::overlayFor(const Snapshot& table,
                                                const std::vector<std::uint32_t>& rekeyed) const {
    // Records behind the covered ones need no overlay, since the tail reads their keys from the
    // table itself.
    const std::vector<std::uint32_t> changed(rekeyed.begin(), std::ranges::lower_bound(rekeyed, covered()));
    std::vector<std::uint32_t> numbers;
    std::set_union(overlaidNumbers_.begin(), overlaidNumbers_.end(), changed.begin(), changed.end(),
                   std::back_inserter(numbers));
    // With 6400 covered entries, 100 numbers still fit and 101 do not; below 64 entries, even a
    // single one is too many.
    if (numbers.size() * kOverlayShare > covered()) {
        return std::nullopt;
    }
    // The entries of the records rekeyed before are kept, and those of the others read.
    const std::string added = sortedEntries(table, table.count(), changed);
    const std::string kept = without({overlay_, entrySize_}, changed);
    Overlay overlay;
    // The covered entries and their sums stay as they are; only the header and what begins here
    // differ. As the numbers are a union with the earlier ones, the new overlay is never shorter
    // than the one before.
    overlay.offset_ = overlayOffset(covered(), entrySize_);
    std::string& bytes = overlay.bytes_;
    bytes.reserve(numbers.size() * (entrySize_ + kNumberSize));
    merge({kept, entrySize_}, {added, entrySize_}, [&](std::string_view entry) { bytes += entry; });
    for (const std::uint32_t number : numbers) {
        char big[kNumberSize];
        qToBigEndian<quint32>(number, big);
        bytes.append(big, kNumberSize);
    }
    Header header = header_;
    header.overlaid = static_cast<std::uint32_t>(numbers.size());
    header.overlaySum = checksum(bytes, header.seed);
    header.strays += countStrays(table, changed);
    overlay.header_.assign(reinterpret_cast<const char*>(&header), sizeof header);
    return overlay;
}

std::string_view Index::entries() const {
    return bytes_.substr(sizeof(Header), covered() * entrySize_);
}

// Sums exist for whole blocks only, so the range is widened to the blocks that it touches. An
// empty index has none and counts as intact.
bool Index::intact(std::size_t first, std::size_t last) const {
    const Entries sorted{entries(), entrySize_};
    const char* sums = sorted.bytes.data() + sorted.bytes.size();
    for (std::size_t block = first / kBlockEntries; block < blocksFor(last); ++block) {
        if (checksum(sorted.block(block), header_.seed + block) !=
            qFromLittleEndian<quint64>(sums + block * kSumSize)) {
            return false;
        }
    }
    return true;
}

}  // namespace morvel::store
