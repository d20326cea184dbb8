/*
 * Holds the kinds of school in one constant array and finds them by letter or folder. Callers get
 * pointers and references into that array, so a kind can be kept and compared by address.
 */
#include "survey/kind.h"

#include <array>

#include "store/error.h"

namespace morvel::survey {

QString familyName(Family family) {
    // Every family other than the first two gets "综表", so the caller must not ask for one without
    // a prefix.
    return family == Family::School ? "学校基表" : family == Family::County ? "县（乡）基表" : "综表";
}

QString Kind::prefix(Family family) const {
    switch (family) {
        case Family::School:
            return letter + "xj";
        case Family::County:
            return letter + "fj";
        case Family::Comprehensive:
            return letter + "fz";
        default:
            return {};
    }
}

std::span<const Kind> kinds() {
    // The two flags are hasSeat and hasCourse, in the order of the struct: "y" has the first and
    // not the second.
    static const std::array<Kind, 6> all{{
        {"x", "xx", "小学", "小", true, true},
        {"p", "pz", "普通中学", "中", true, true},
        {"z", "zz", "职业中学", "职", true, true},
        {"y", "ye", "幼儿教育", "幼", true, false},
        {"t", "tj", "特殊教育", "特", false, false},
        {"g", "gd", "工读学校", "工", false, false},
    }};
    return all;
}

const Kind* findKind(const QString& letterOrFolder) {
    // Only the argument is lowered, so letters and folders in the array must be written in lower
    // case.
    const QString name = letterOrFolder.toLower();
    for (const Kind& kind : kinds()) {
        if (kind.letter == name || kind.folder == name) {
            return &kind;
        }
    }
    return nullptr;
}

const Kind& kind(const QString& letterOrFolder) {
    const Kind* found = findKind(letterOrFolder);
    if (!found) {
        throw Error("没有这一类学校：" + letterOrFolder);
    }
    return *found;
}

}  // namespace morvel::survey
