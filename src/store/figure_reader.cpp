/*
 * Reads number columns of a record, four to a group, into counts of hundredths. The constructor
 * works out for each column which 16 bytes to load and which of them must be blank; read() then
 * takes the whole parts with vector code, adds the fractions and, if anything is unusual, reads
 * the columns anew one by one. Faults are gathered over all groups and tested once at the end, so
 * the output means nothing until that test has passed. addFigures() adds such a row to running
 * sums.
 */
#include "store/figure_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// One source, compiled also for the wider registers that most processors of this family have. The choice is
// made as the program loads, before the thread sanitizer is ready, which then fails at once.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define MORVEL_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define MORVEL_WIDE_VECTORS
#endif

namespace morvel::store {
namespace {

using digits::kBlanks;
using digits::kEachByte;

using TwoWords = std::uint64_t __attribute__((vector_size(16)));
using Words = std::uint64_t __attribute__((vector_size(32)));
using HalfWords = std::uint32_t __attribute__((vector_size(32)));
using QuarterWords = std::uint16_t __attribute__((vector_size(32)));

int wholeWidth(const Field& field) {
    return field.width - (field.decimals == 0 ? 0 : 1 + field.decimals);
}

// The last eight characters of the whole part fill one word, so a shorter part would bring in
// bytes of a neighbour; 16 is what one load takes. A single column outside these limits sends the
// whole reader to the slow path.
bool suits(const Field& field) {
    return (field.decimals == 0 || field.decimals == 2) && wholeWidth(field) >= 8 && wholeWidth(field) <= 16;
}

TwoWords load(const char* bytes) {
    TwoWords words;
    std::memcpy(&words, bytes, sizeof words);
    return words;
}

// False unless each is blanks and then up to eight digits.
bool readWholes(const std::vector<FigureReader::Group>& groups, const char* record,
                std::int64_t* hundredths) {
    Words tooLong{};
    Words tooHigh{};
    Words misplaced{};
    for (const FigureReader::Group& group : groups) {
        const auto [a, b, c, d] = group.starts;
        const Words even = __builtin_shufflevector(load(record + a), load(record + c), 0, 1, 2, 3);
        const Words odd = __builtin_shufflevector(load(record + b), load(record + d), 0, 1, 2, 3);
        Words heads;
        std::memcpy(&heads, group.heads.data(), sizeof heads);
        // The first words of a to d, back in order. They hold what stands before the last eight
        // characters, and the mask picks the bytes that belong to the column.
        tooLong |= (__builtin_shufflevector(even, odd, 0, 4, 2, 6) ^ kBlanks) & heads;

        // A blank is now 0x00 and a digit 0x10 to 0x19. What is no digit must be a blank, and follow none.
        const Words text = __builtin_shufflevector(even, odd, 1, 5, 3, 7) ^ kBlanks;
        // Tested against 0xE0 below: the digit 9 is 0x19 and with 6 gives 0x1F, while 0x1A gives
        // 0x20. A byte high enough to carry into the next one is already caught by the text
        // itself.
        tooHigh |= text | (text + kEachByte * 6);
        // Tested against 0x10, in bytes that are no digit: a minus sign, now 0x0D, reaches 0x1C by
        // adding 15, and the shift brings in the digit bit of the character before, which finds
        // the gap in "1 2".
        misplaced |= ~text & ((text + kEachByte * 15) | text << 8);

        // Each step joins neighbours. The last also makes hundredths, by 25 and then by 4 lest it overflow.
        const QuarterWords twos =
            reinterpret_cast<QuarterWords>(text & kEachByte * 15) * (1 + (10 << 8)) >> 8;
        // For 12345678 the pairs 12, 34, 56, 78 become 1234 and 5678; then 1234 × 250000 + 5678 ×
        // 25 = 308641950, and 4 times that is 1234567800 hundredths.
        const HalfWords fours = reinterpret_cast<HalfWords>(twos) * (1 + (100 << 16)) >> 16;
        const auto halves =
            reinterpret_cast<Words>(fours * HalfWords{250000, 25, 250000, 25, 250000, 25, 250000, 25});
        const Words figures = ((halves & UINT32_MAX) + (halves >> 32)) * 4;
        std::memcpy(hundredths, &figures, sizeof figures);
        hundredths += FigureReader::kAtOnce;
    }
    const Words faults = tooLong | (tooHigh & kEachByte * 0xE0) | (misplaced & kEachByte * 0x10);
    return (faults[0] | faults[1] | faults[2] | faults[3]) == 0;
}

#if defined(__x86_64__)
// The same with instructions that the compiler does not find for the above: they multiply and add
// neighbours in one step.
__attribute__((target("avx2"))) bool readWholesWide(const std::vector<FigureReader::Group>& groups,
                                                    const char* record, std::int64_t* hundredths) {
    const __m256i blanks = _mm256_set1_epi64x(static_cast<std::int64_t>(kBlanks));
    const __m256i sixes = _mm256_set1_epi64x(static_cast<std::int64_t>(kEachByte * 6));
    const __m256i fifteens = _mm256_set1_epi64x(static_cast<std::int64_t>(kEachByte * 15));
    // The factor of the tens lies in the low byte, as the first character of a pair has the lower
    // address.
    const __m256i tensAndOnes = _mm256_set1_epi16(10 + (1 << 8));
    const __m256i hundredsAndOnes = _mm256_set1_epi32(100 + (1 << 16));
    __m256i tooLong = _mm256_setzero_si256();
    __m256i tooHigh = _mm256_setzero_si256();
    __m256i misplaced = _mm256_setzero_si256();
    for (const FigureReader::Group& group : groups) {
        const auto [a, b, c, d] = group.starts;
        const auto load = [record](std::ptrdiff_t start) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + start));
        };
        const __m256i even = _mm256_set_m128i(load(c), load(a));
        const __m256i odd = _mm256_set_m128i(load(d), load(b));
        const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.heads.data()));
        tooLong = _mm256_or_si256(
            tooLong, _mm256_and_si256(_mm256_xor_si256(_mm256_unpacklo_epi64(even, odd), blanks), heads));

        const __m256i text = _mm256_xor_si256(_mm256_unpackhi_epi64(even, odd), blanks);
        tooHigh = _mm256_or_si256(tooHigh, _mm256_or_si256(text, _mm256_add_epi64(text, sixes)));
        misplaced = _mm256_or_si256(
            misplaced, _mm256_andnot_si256(text, _mm256_or_si256(_mm256_add_epi64(text, fifteens),
                                                                 _mm256_slli_epi64(text, 8))));

        const __m256i twos = _mm256_maddubs_epi16(_mm256_and_si256(text, fifteens), tensAndOnes);
        const __m256i fours = _mm256_madd_epi16(twos, hundredsAndOnes);
        // These multiply 32 bits into 64, so the full factors 1000000 and 100 fit without the
        // detour by 4.
        const __m256i figures =
            _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi64x(1000000)),
                             _mm256_mul_epu32(_mm256_srli_epi64(fours, 32), _mm256_set1_epi64x(100)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(hundredths), figures);
        hundredths += FigureReader::kAtOnce;
    }
    const __m256i faults = _mm256_or_si256(
        tooLong, _mm256_or_si256(_mm256_and_si256(tooHigh, _mm256_set1_epi8(static_cast<char>(0xE0))),
                                 _mm256_and_si256(misplaced, _mm256_set1_epi8(0x10))));
    return _mm256_testz_si256(faults, faults) != 0;
}

#else
bool readWholesWide(const std::vector<FigureReader::Group>& groups, const char* record,
                    std::int64_t* hundredths) {
    return readWholes(groups, record, hundredths);
}
#endif

}  // namespace

bool FigureReader::hasWideVectors() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// Pass true for wideVectors on x86-64 only where hasWideVectors() says so, as the AVX2 path does
// not ask again. An unsuitable column leaves groups_ empty, which tells read() to go column by
// column.
FigureReader::FigureReader(std::vector<Field> columns, bool wideVectors)
    : columns_(std::move(columns)), room_(roomFor(columns_.size())), wide_(wideVectors) {
    if (!std::ranges::all_of(columns_, suits)) {
        return;
    }
    groups_.resize(room() / kAtOnce);
    for (std::size_t place = 0; place < room(); ++place) {
        // Places past the last column repeat it, so that a group has four real columns to load.
        const Field& field = columns_[std::min(place, columns_.size() - 1)];
        const int width = wholeWidth(field);
        Group& group = groups_[place / kAtOnce];
        // The 16 bytes end with the whole part and may begin before the column: offset 1 and width
        // 8 give -7, so the bytes ahead of a record must be readable too.
        group.starts[place % kAtOnce] = field.offset + width - 16;
        // A width of 10 shifts by 48 and keeps the two bytes next to the last eight; a width of 8
        // is set apart because a shift by 64 is undefined.
        group.heads[place % kAtOnce] = width == 8 ? 0 : ~std::uint64_t{0} << 8 * (16 - width);
        if (field.decimals != 0 && place < columns_.size()) {
            fractions_.push_back({field.offset + width, place});
        }
    }
}

// The compiler makes vector code of the inner loop.
MORVEL_WIDE_VECTORS void addFigures(const std::int64_t* __restrict figures, std::size_t room,
                                    std::int64_t* __restrict sums) {
    // Whole groups are added, padding included, so room must be a multiple of kAtOnce.
    for (std::size_t group = 0; group < room; group += FigureReader::kAtOnce) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < FigureReader::kAtOnce; ++i) {
            sums[group + i] += figures[group + i];
        }
    }
}

// Returns the lowest figure if it is negative, otherwise 0. The fast path accepts no sign, so it
// can answer 0 without looking. The fractions must come after the whole parts, to which they are
// added.
std::int64_t FigureReader::read(RecordView record, std::int64_t* hundredths) const {
    const bool usual = !groups_.empty() &&
                       (wide_ ? readWholesWide(groups_, record.data(), hundredths)
                              : readWholes(groups_, record.data(), hundredths)) &&
                       addFractions(record.data(), hundredths);
    return usual ? 0 : readSingly(record, hundredths);
}

inline bool FigureReader::addFractions(const char* record, std::int64_t* hundredths) const {
    for (const auto& [point, column] : fractions_) {
        // As unsigned, a character below '0' wraps to a large value, so one comparison catches
        // both sides.
        const auto tens = static_cast<unsigned>(record[point + 1] - '0');
        const auto ones = static_cast<unsigned>(record[point + 2] - '0');
        if (record[point] != '.' || tens > 9 || ones > 9) {
            return false;
        }
        hundredths[column] += tens * 10 + ones;
    }
    return true;
}

std::int64_t FigureReader::readSingly(RecordView record, std::int64_t* hundredths) const {
    std::int64_t lowest = 0;
    for (const Field& column : columns_) {
        *hundredths = record.number(column).hundredths();
        lowest = std::min(lowest, *hundredths++);
    }
    return lowest;
}

}  // namespace morvel::store
