/*
 * Pins down the exact results of Decimal, the gbk functions, digits::hundredths and Record at
 * their limits: rounding, overflow, cut characters and fields too narrow. Decimal cases are
 * written as text and go through number(), so they rest on Decimal::parse, which the first test
 * checks. Where two routines cover the same ground, such as the quick and the full number parser,
 * or faultsOf and decode, one is run against the other over many inputs. The Record tests build
 * small schemas of their own and borrow school() and lines() from the fixture.
 */
#include <limits>
#include <random>

#include "store/fixture.h"
#include "store/gbk.h"

namespace morvel::store {
namespace {

Decimal number(const char* text) {
    return Decimal::parse(text).value();
}

TEST(Decimal, ParsesRoundsAndFormats) {
    // Blank text is zero, a half at the third decimal rounds away from zero on both sides, and
    // -0.004 becomes 0 without a minus sign.
    const std::pair<const char*, const char*> cases[] = {
        {"   ", "0"},    {" -12 ", "-12"},   {"+.5", "0.5"},
        {"7.", "7"},     {"1.005", "1.01"},  {"-1.005", "-1.01"},
        {"-0.004", "0"}, {"-0.07", "-0.07"}, {"9999999999999999.99", "9999999999999999.99"}};
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(number(text).toString().toStdString(), shown);
    }
    // The last has 17 digits: in hundredths it would be about 9.99e18, past the 9.22e18 that 64
    // bits hold.
    for (const char* text : {"-", ".", "1 2", "1e3", "***", "1.2.3", "--1", "99999999999999999"}) {
        EXPECT_FALSE(Decimal::parse(text)) << text;
    }
    EXPECT_EQ(number("-2.5").toString(0), "-3");
    EXPECT_EQ(number("2.45").toString(1), "2.5");
    EXPECT_EQ(number("-0.4").toString(0), "0");
}

TEST(Decimal, MultipliesAndDividesExactly) {
    // The exact product is -0.575, a half that goes away from zero, as does the quotient -0.125
    // below. Dividing by zero gives 0 and throws nothing.
    EXPECT_EQ(number("1.15") * number("-0.5"), number("-0.58"));
    EXPECT_EQ(Decimal(2) / 3, number("0.67"));
    EXPECT_EQ(Decimal(1) / -8, number("-0.13"));
    EXPECT_EQ(Decimal(5) / 0, 0);
    EXPECT_THROW(number("9999999999999999") * 100, Error);
}

TEST(Decimal, AddsAndSubtractsOnlyWhatFits) {
    const Decimal largest = Decimal::fromHundredths(std::numeric_limits<std::int64_t>::max());
    const Decimal cent = number("0.01");
    EXPECT_EQ(largest + 0, largest);
    EXPECT_EQ(-largest - 0, -largest);
    // The cent is taken off first, so the sum on the way stays within range.
    EXPECT_EQ(largest - cent + cent, largest);
    EXPECT_THROW(largest + cent, Error);
    EXPECT_THROW(cent + largest, Error);
    EXPECT_THROW(largest - -cent, Error);
    // That would leave a figure whose negative does not fit.
    EXPECT_THROW(-largest - cent, Error);
    EXPECT_THROW(-cent - largest, Error);

    // In hundredths this is just under 1e18, so nine of them fit in 64 bits and a tenth does not.
    const Decimal widest = number("9999999999999999");
    Decimal sum;
    for (int figure = 0; figure < 9; ++figure) {
        sum += widest;
    }
    EXPECT_EQ(sum.toString(), "89999999999999991");
    EXPECT_THROW(sum += widest, Error);
    EXPECT_THROW(sum -= -widest, Error);
    // Seven are left of nine, which also shows that the two refused changes above left the sum as
    // it was.
    EXPECT_EQ(sum - widest - widest, widest * 7);
}

// A growth in percent of a tiny figure: the product on the way would not fit, the result may.
TEST(Decimal, ScalesWithoutOverflowOnTheWay) {
    const Decimal widest = number("9999999999999999");
    EXPECT_EQ(Decimal::scaled(widest, 100, widest), Decimal(100));
    // The same sum written with operators, in the next line, throws at its first product, before
    // the division could bring it back into range.
    EXPECT_EQ(Decimal::scaled(widest * 9, 100, 100), widest * 9);
    EXPECT_THROW(widest * 9 * 100 / 100, Error);
    EXPECT_EQ(Decimal::scaled(number("-1"), 100, number("3")), number("-33.33"));
    EXPECT_EQ(Decimal::scaled(number("2"), 100, number("3")), number("66.67"));
    EXPECT_EQ(Decimal::scaled(number("-2"), 100, number("-3")), number("66.67"));
    EXPECT_EQ(Decimal::scaled(widest, 100, 0), std::nullopt);
    // Here the result itself, about 1e20, does not fit. That gives nullopt, as a zero divisor
    // does, and not an Error.
    EXPECT_EQ(Decimal::scaled(widest, 100, number("0.01")), std::nullopt);
    EXPECT_EQ(Decimal::scaled(-widest, 100, number("0.01")), std::nullopt);
}

TEST(Gbk, CutsBetweenCharactersAndRefusesOthers) {
    // The second byte of 镕 is 0x46, the ASCII letter F, so a byte below 0x80 is not always a
    // character of its own.
    EXPECT_EQ(gbk::encode(u"a中镕"), "a\xD6\xD0\xE9\x46");
    EXPECT_EQ(gbk::decode("a\xD6\xD0\xE9\x46\xD6"), "a中镕\uFFFD");
    // The first pair decodes to U+FFFD, which encodes as the full-width question mark.
    EXPECT_EQ(gbk::encode(gbk::decode("\xAA\xA1\xD6\xD0")), gbk::encode(u"？中"));
    // "a中" takes three bytes and 学 needs two, so the fourth is filled with a blank instead of half
    // a character.
    EXPECT_EQ(gbk::padded("a中学", 4), "a中 ");

    Record record(Schema({Field::text("name", 4)}));
    record.setText("NAME", "a镕学");
    EXPECT_EQ(record.text("name"), "a镕");
    // The refused text leaves the field with its earlier value.
    EXPECT_THAT([&] { record.setText("name", "𠮷祥"); }, failsWith("𠮷"));
    EXPECT_EQ(record.text("name"), "a镕");
}

TEST(Gbk, AControlCharacterOfAFileShowsAsAQuestionMarkInTextAndInBytes) {
    for (int code = 0; code < 0x100; ++code) {
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        const QString text = QString(QChar(code)) + "中";
        const QString shown = gbk::printable(text);
        EXPECT_EQ(shown, control ? "?中" : text) << code;
        // From 0x80 on, a code point and a GBK byte of the same value are different things, so
        // only the lower half is compared as bytes.
        if (code < 0x80) {
            const std::string bytes{static_cast<char>(code), '\xD6', '\xD0'};
            EXPECT_EQ(gbk::decode(gbk::printableBytes(bytes)), shown) << code;
        }
    }
    // Leads and trails of characters of two bytes, and a byte that starts none, stay as they are.
    const std::string bytes = "\x81\x40\x9F\x7E\xFE\x9F\x80";
    EXPECT_EQ(gbk::printableBytes(bytes), bytes);
    // The length is given because the text holds a nul, at which a view made from the pointer
    // alone would end.
    EXPECT_EQ(gbk::printableBytes(std::string_view("a\0\x1B[2J\x7F\xB3\xA4", 9)), "a??[2J?\xB3\xA4");
}

// A name from a file may hold a mark that turns the text after it around, or half a surrogate pair: here "H"
// stands for the high half of "𠮷", and "L" for its low half.
TEST(Gbk, ADirectionMarkOrHalfASurrogatePairShowsAsAQuestionMark) {
    // This runs over the expected texts too, so a case cannot use H or L as a plain letter.
    const auto halves = [](QString text) {
        return text.replace('H', QChar(0xD842)).replace('L', QChar(0xDFB7));
    };
    // A half is kept only with its partner directly beside it, high before low: in "HHL" the first
    // H is alone and the other two form the pair.
    const std::pair<QString, QString> cases[] = {
        {"工读\u202Eexe.zip", "工读?exe.zip"},
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C", "???????????"},
        // Their neighbours, and a joiner, stay.
        {"\u2029\u202F\u2065\u206A\u200D\u2010\u061B\u061D",
         "\u2029\u202F\u2065\u206A\u200D\u2010\u061B\u061D"},
        {"aHLb", "aHLb"},
        {"aHb", "a?b"},
        {"aLb", "a?b"},
        {"LH", "??"},
        {"HHL", "?HL"},
        {"HLL", "HL?"},
        {"aH", "a?"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(gbk::printable(halves(text)), halves(shown)) << text.toStdString();
    }
    // GBK holds none of them, so that bytes need no such care.
    for (const QChar mark : QString("\u202A\u202E\u2066\u2069\u200E\u200F\u061C")) {
        EXPECT_FALSE(gbk::canEncode(QStringView(&mark, 1))) << int{mark.unicode()};
    }
}

// A byte that starts no character stands for itself alone, and the next byte is read afresh.
TEST(Gbk, DecodingGoesOnAtTheByteAfterOneThatStartsNoCharacter) {
    // In the first case 0x31 cannot be a second byte, so it survives as "1". In the last, 0xAA
    // 0xA1 is a well-formed pair without a character, and both bytes together give one U+FFFD.
    const std::pair<std::string_view, QString> cases[] = {{"\xB9\x31\xD6\xD0\x32", "\uFFFD1中2"},
                                                          {"\x80\x41", "\uFFFDA"},
                                                          {"\xFF\x41\xFF", "\uFFFDA\uFFFD"},
                                                          {"\xD6\x7F\x35", "\uFFFD\x7F\x35"},
                                                          {"\xAA\xA1\x41", "\uFFFDA"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(gbk::decode(bytes).toStdString(), text.toStdString())
            << QByteArray(bytes.data(), std::ssize(bytes)).toHex().toStdString();
    }
}

// What the text test finds of bytes is what their decoding shows: each pair of bytes, and each with a byte
// before and after it, which may start a character or stand alone.
TEST(Gbk, TheFaultsOfBytesAreThoseOfTheirDecoding) {
    const auto decoded = [](std::string_view bytes) {
        const QString text = gbk::decode(bytes);
        return std::pair(text.contains(QChar::ReplacementCharacter), std::ranges::any_of(text, [](QChar c) {
                             return c.category() == QChar::Other_Control;
                         }));
    };
    int undecodable = 0;
    int control = 0;
    for (int lead = 0; lead < 0x100; ++lead) {
        for (int trail = 0; trail < 0x100; ++trail) {
            // In the third string 0xB9 can take the lead as its own second byte, which shifts how
            // the bytes after it pair up.
            for (const std::string& bytes :
                 {std::string{char(lead), char(trail)}, std::string{'A', char(lead), char(trail), 'B'},
                  std::string{char(0xB9), char(lead), char(trail), char(0xA4)}}) {
                const gbk::Faults faults = gbk::faultsOf(bytes);
                ASSERT_EQ(std::pair(faults.undecodable, faults.control), decoded(bytes))
                    << QByteArray::fromStdString(bytes).toHex().toStdString();
                undecodable += faults.undecodable;
                control += faults.control;
            }
        }
    }
    // Both faults are found, and neither everywhere.
    EXPECT_GT(undecodable, 0);
    // Three strings for each of the 65,536 pairs are the total, so reaching it would mean a fault
    // in every string.
    EXPECT_LT(undecodable, 3 * 0x10000);
    EXPECT_GT(control, 0);
    EXPECT_LT(control, 3 * 0x10000);
}

TEST(Record, QuickNumberReaderAgreesWithTheFullParser) {
    std::mt19937 random(1);
    // '/' and ':' are the neighbours of '0' and '9', and the last two bytes differ from '0' in a
    // single bit, which a loose test for digits would let through.
    constexpr std::string_view kOdd = " 0.-*/:!)\x10\xB0";
    int quick = 0;
    for (int round = 0; round < 200000; ++round) {
        const int width = 1 + random() % 18;
        // Decimals need a width of at least 4, so that a place is left before the point, as in
        // "1.23".
        const int decimals = width > 3 && random() % 2 ? 2 : 0;
        std::string text = "99999999" + std::string(random() % (width + 1), ' ');
        while (std::ssize(text) < 8 + width) {
            text += static_cast<char>('0' + random() % 10);
        }
        if (decimals > 0) {
            text[text.size() - 3] = '.';
        }
        if (random() % 2) {
            text[8 + random() % width] = kOdd[random() % kOdd.size()];
        }
        // A negative result means that the quick reader passes the text on, so only the values it
        // does give are held against the full parser.
        if (const std::int64_t value = digits::hundredths(text.data() + 8, width, decimals); value >= 0) {
            ASSERT_EQ(Decimal::parse(text.substr(8)), Decimal::fromHundredths(value)) << text;
            ++quick;
        }
    }
    // Without this floor, a quick reader that declined everything would pass.
    EXPECT_GT(quick, 50000);
}

TEST(Record, BinaryNumbersAreRefusedRatherThanReadAsZero) {
    Record record(Schema({Field{"x1", static_cast<Field::Type>('I'), 4}}, {}, "pxj5"));
    record.setBytes(record.schema().field("x1"), {"\x07\0\0\0", 4});
    EXPECT_THAT([&] { record.number("x1"); }, failsWith("二进制"));
}

TEST(Record, NumbersMustFitTheirField) {
    Record record(Schema({Field::number("count", 3), Field::number("area", 6, 2)}, {}, "pxj5"));
    // Rounds to -99, which fills the three bytes exactly.
    record.setNumber("count", number("-98.5"));
    record.setText("area", "12.5");
    EXPECT_EQ(record.bytes("count"), "-99");
    EXPECT_EQ(record.bytes("area"), " 12.50");
    // 999.5 would round to 1000, one digit too many. Likewise 1000 in the area field needs the
    // seven bytes of "1000.00" and has six.
    EXPECT_THAT([&] { record.setNumber("count", number("999.5")); }, failsWith("pxj5 中字段 count"));
    EXPECT_THROW(record.setNumber("area", 1000), Error);
    EXPECT_THROW(record.setText("count", "三"), Error);
    EXPECT_EQ(record.number("count"), -99);
}

TEST(Record, CopiesByNameBetweenSchemas) {
    const Schema wide({Field::number("X1", 12, 2), Field::text("other", 2), Field::text("xxdm", 3)});
    Record copy(wide, school("abcdef", 42));
    // One byte for the mark, 12 for the number aligned right, two blanks for the field that the
    // source lacks, and the code cut to three bytes.
    EXPECT_EQ(std::string_view(copy.data(), wide.recordSize()), "        42.00  abc");

    const Record kept = copy;
    // The source has x1, though blank, so the figure becomes 0; it has no xxdm, so the code stays.
    // The record kept before must not change with it.
    copy.copyFrom(Record(Schema({Field::number("x1", 1)})));
    EXPECT_EQ(lines(std::vector{kept, copy}), (Lines{"abc=42", "abc=0"}));
}

}  // namespace
}  // namespace morvel::store
