/*
 * Sums fixed-width figures without converting them to numbers. The constructor turns the columns
 * into patterns for blocks of sixteen bytes and a list of digit positions with their weights. add
 * checks a whole record against the patterns before it touches the tally, then adds each byte's
 * digit to a counter of its own; carry multiplies the counters by the weights. Columns that do not
 * suit leave no blocks, and add then refuses every record.
 */
#include "progs/sum/digit_adder.h"

#include <algorithm>
#include <cstring>

namespace morvel::sum {
namespace {

constexpr int kBlockSize = 16;
constexpr int kWidest = 15;

template <typename Vector>
Vector load(const char* bytes) {
    Vector vector;
    std::memcpy(&vector, bytes, sizeof vector);
    return vector;
}

bool suits(const store::Field& field) {
    // With two decimals the width must exceed 3, so that at least one digit stands before the
    // point.
    return field.isNumber() && field.width <= kWidest &&
           (field.decimals == 0 || (field.decimals == 2 && field.width > 3));
}

}  // namespace

DigitAdder::DigitAdder(const std::vector<store::Field>& columns) {
    if (columns.empty() || !std::ranges::all_of(columns, suits)) {
        return;
    }
    // The blocks end with the last figure, so that nothing behind the record is read.
    const auto [first, last] = std::ranges::minmax(columns, {}, &store::Field::offset);
    const int end = last.offset + last.width;
    const int blocks = (end - first.offset + kBlockSize - 1) / kBlockSize;
    // Figures from offset 10 to 50 take 40 bytes, hence three blocks from 50 - 48 = 2. The start
    // must be at least 1 because add also loads the byte before each block.
    start_ = end - blocks * kBlockSize;
    if (start_ < 1) {
        return;
    }
    // A span of 255 admits any byte, so whatever lies between the figures does not matter.
    Block anything{};
    anything.span = ~anything.span;
    blocks_.assign(blocks, anything);
    for (int column = 0; column < std::ssize(columns); ++column) {
        addColumn(columns[column], column);
    }
}

void DigitAdder::addColumn(const store::Field& field, int column) {
    // Weights grow from the right: in 12.34 the 4 weighs 1, the 3 weighs 10 and, past the point,
    // the 2 weighs 100.
    std::int64_t hundredths = field.decimals == 0 ? 100 : 1;
    for (int i = field.width - 1; i >= 0; --i) {
        const int position = field.offset + i - start_;
        Block& block = blocks_[position / kBlockSize];
        const int lane = position % kBlockSize;
        const bool isPoint = field.decimals != 0 && i == field.width - 3;
        block.low[lane] = isPoint ? '.' : '0';
        block.span[lane] = isPoint ? 0 : 9;
        // A point has no blank as alternative, so a field with decimals that is wholly blank is
        // refused.
        block.blank[lane] = isPoint ? '.' : ' ';
        block.afterBlank[lane] = i == 0 ? 0 : 0xFF;
        if (!isPoint) {
            digits_.push_back({position, column, hundredths});
            hundredths *= 10;
        }
    }
}

bool DigitAdder::add(const store::RecordView& record, Tally& tally) const {
    const char* const start = record.data() + start_;
    const char* at = start;
    Bytes plain = ~Bytes{};
    for (const Block& block : blocks_) {
        const Bytes bytes = load<Bytes>(at);
        // Zero where a byte is a permitted blank. Loading from one byte earlier puts each byte's
        // predecessor in its lane: "  12" passes, "1 2" fails at the blank.
        const Bytes noBlank = (bytes ^ block.blank) | ((load<Bytes>(at - 1) ^ ' ') & block.afterBlank);
        // The subtraction wraps, so a byte below `low` becomes large and one comparison covers
        // both ends.
        plain &= reinterpret_cast<Bytes>((bytes - block.low <= block.span) | (noBlank == 0));
        at += kBlockSize;
    }
    using Halves = std::uint64_t __attribute__((vector_size(kBlockSize)));
    const auto halves = reinterpret_cast<Halves>(plain);
    // Without blocks nothing was tested and `plain` is still all ones, hence the separate check.
    if (blocks_.empty() || (halves[0] & halves[1]) != UINT64_MAX) {
        return false;
    }

    // The low four bits of a digit are its value, and those of a blank are 0.
    tally.counts_.resize(2 * blocks_.size());
    Counts* counts = tally.counts_.data();
    for (const char* pairs = start; pairs != at; pairs += kBlockSize) {
        // Points and bytes between figures are counted too, and may wrap within their own lanes;
        // carry does not read those.
        const Counts digits = load<Counts>(pairs);
        *counts++ += digits & 0x0F;
        *counts++ += (digits >> 8) & 0x0F;
    }
    ++tally.records_;
    return true;
}

void DigitAdder::carry(Tally& tally, Decimal* sums) const {
    // An empty tally may have no counters to index.
    if (tally.records_ == 0) {
        return;
    }
    for (const Digit& digit : digits_) {
        const int lane = digit.position % kBlockSize;
        // Position 21 is lane 5 of block 1: an odd byte, so vector 1 * 2 + 1 = 3, element 2.
        const int count = tally.counts_[digit.position / kBlockSize * 2 + lane % 2][lane / 2];
        if (count != 0) {
            sums[digit.column] += Decimal::fromHundredths(digit.hundredths) * count;
        }
    }
    tally = {};
}

}  // namespace morvel::sum
