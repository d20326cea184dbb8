/*
 * Checks that SharedUnits acts as a value: a copy stays apart from its source, and equality goes
 * by content.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "progs/exchange/takings.h"

namespace morvel::exchange {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(SharedUnits, ACopyKeepsWhatItHeldWhateverTheOtherGains) {
    SharedUnits none;
    EXPECT_THAT(*none, IsEmpty());
    SharedUnits first;
    first.insert("370102001001");
    const SharedUnits copy = first;
    first.insert("370102001002");
    EXPECT_THAT(*copy, ElementsAre("370102001001"));
    EXPECT_THAT(*first, ElementsAre("370102001001", "370102001002"));
    // An empty set is copied too: inserting into the copy must leave the source empty.
    SharedUnits emptyCopy = none;
    emptyCopy.insert("370102001003");
    EXPECT_THAT(*none, IsEmpty());
    EXPECT_THAT(*emptyCopy, ElementsAre("370102001003"));
}

TEST(SharedUnits, TwoAreEqualWhereTheyHoldTheSameUnits) {
    SharedUnits one;
    SharedUnits other;
    EXPECT_EQ(one, other);
    one.insert("370102001001");
    EXPECT_NE(one, other);
    other.insert("370102001001");
    EXPECT_EQ(one, other);
    // A copy equals its source before either one changes.
    EXPECT_EQ(one, SharedUnits(one));
}

}  // namespace
}  // namespace morvel::exchange
