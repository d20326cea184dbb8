/*
 * Reads random records with FigureReader and again one field at a time through RecordView::number,
 * and requires the same outcome from both. A random schema fixes the columns, random digits fill
 * them, and in two rounds of three one byte is overwritten. Both readings go through outcome,
 * which turns a thrown Error into an empty list, so a refusal has to be matched by a refusal.
 */
#include "store/figure_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/error.h"

namespace morvel::store {
namespace {

// One to nine columns, nearly all of a kind that is read four at a time.
Schema randomSchema(std::mt19937& random) {
    std::vector<Field> fields;
    for (unsigned count = 1 + random() % 9; fields.size() < count;) {
        const int decimals = random() % 3 == 0 ? 2 : 0;
        const int wholeWidth = random() % 20 == 0 ? 7 : 8 + random() % 9;
        fields.push_back(
            Field::number(QString("x%1").arg(fields.size()), wholeWidth + decimals * 3 / 2, decimals));
    }
    return Schema(fields);
}

std::string randomFigure(const Field& field, std::mt19937& random) {
    std::string text(field.width, ' ');
    // Decimals take three places, the point and two digits, so the point put in below never stands
    // among the blanks. Before it come up to 8 digits, or up to 11 in about one of ten draws.
    const int length =
        std::min<int>(field.width, field.decimals * 3 / 2 + random() % (random() % 10 ? 9 : 12));
    std::generate(text.end() - length, text.end(), [&] { return random() % 2 ? '9' : '0' + random() % 10; });
    if (field.decimals > 0) {
        text[field.width - 3] = '.';
    }
    return text;
}

// The figures and then the lowest of them and 0; nothing for an Error.
template <typename Read>
std::vector<std::int64_t> outcome(const FigureReader& reader, Read read) {
    std::vector<std::int64_t> figures(reader.room());
    try {
        const std::int64_t lowest = read(figures.data());
        figures.resize(reader.columns().size());
        figures.push_back(lowest);
        return figures;
    } catch (const Error&) {
        // A successful read ends with its lowest figure, so an empty list can only mean an Error.
        return {};
    }
}

TEST(FigureReader, AgreesWithReadingEachNumberWhateverByteIsSpoilt) {
    std::mt19937 random(1);
    for (int layout = 0; layout < 100; ++layout) {
        const Schema schema = randomSchema(random);
        // Both ways of reading where the processor has both.
        const FigureReader reader(schema.fields(), layout % 2 == 0 && FigureReader::hasWideVectors());
        for (int round = 0; round < 300; ++round) {
            // The record starts at the blank at index 8. The nines before it would show in the
            // figures if a reader took in bytes from ahead of the first field.
            std::string bytes = "99999999 ";
            for (const Field& field : schema.fields()) {
                bytes += randomFigure(field, random);
            }
            if (round % 3 != 0) {
                bytes[9 + random() % (bytes.size() - 9)] =
                    round % 3 == 1 ? " -.7"[random() % 4] : random() % 256;
            }
            const RecordView record(schema, bytes.data() + 8);
            const auto singly = [&](std::int64_t* figures) {
                std::int64_t lowest = 0;
                for (const Field& field : schema.fields()) {
                    *figures = record.number(field).hundredths();
                    lowest = std::min(lowest, *figures++);
                }
                return lowest;
            };
            ASSERT_EQ(outcome(reader, [&](std::int64_t* figures) { return reader.read(record, figures); }),
                      outcome(reader, singly))
                << bytes;
        }
    }
}

}  // namespace
}  // namespace morvel::store
