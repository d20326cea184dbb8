#include <gmock/gmock.h>

#include "progs/compare/comparison.h"

namespace morvel::compare {
namespace {

Decimal number(const char* text) {
    return *Decimal::parse(std::string_view(text));
}

// Another program's last-year table may hold a tiny figure where ours holds a large one: a growth beyond
// what a figure holds is beyond every value, as one from nothing, and ends no comparison.
TEST(Change, AGrowthBeyondWhatAFigureHoldsIsNone) {
    const Decimal widest = number("9999999999999999");
    EXPECT_EQ((Change{widest, number("0.01")}.growth()), std::nullopt);
    EXPECT_EQ((Change{widest, 0}.growth()), std::nullopt);
    EXPECT_EQ((Change{widest, widest}.growth()), Decimal());
    EXPECT_EQ((Change{widest * 2, widest}.growth()), Decimal(100));
    EXPECT_EQ((Change{number("200"), number("300")}.growth()), number("-33.33"));
    EXPECT_EQ((Change{std::nullopt, widest}.growth()), std::nullopt);
}

}  // namespace
}  // namespace morvel::compare
