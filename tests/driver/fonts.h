// The measures of the windows and pages hold in the fonts that the program asks for. A test that measures
// checks its font first, so that a machine without it is told so, and not of pixels.
//
//     ASSERT_TRUE(hasFont("Noto Sans CJK SC"));
#pragma once

#include <gtest/gtest.h>
#include <QFontDatabase>

namespace morvel::test {

// Needs the running program, which the driver starts.
inline testing::AssertionResult hasFont(const QString& family) {
    if (QFontDatabase::families().contains(family)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the font " << family.toStdString()
           << " is missing (Debian's fonts-noto-cjk), and this test measures in it";
}

}  // namespace morvel::test
