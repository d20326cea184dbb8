// The six kinds of school, and the families of tables that each of them has.
#pragma once

#include <QString>
#include <span>

namespace morvel::survey {

enum class Family {
    School,         // <t>xj<N>: one set of rows for each school
    County,         // <t>fj<N>: one set of rows for each county or township
    Comprehensive,  // <t>fz<N>: the sum for the user's own unit
    Transcription,  // gl<table>: a table's figures listed by area or group
    Other,          // the supervisor register, population and other-personnel tables
};

// "学校基表", "县（乡）基表" or "综表", for the three families that have a prefix.
QString familyName(Family family);

struct Kind {
    QString letter;  // "z", as flag1.schooltype holds it
    QString folder;  // "zz"
    QString title;   // "职业中学", as the main window's title has it
    QString sign;    // "职", which opens the labels of its tables
    bool hasSeat;    // whether its schools carry the seat digit xzxx
    bool hasCourse;  // whether its register holds gdnz and rxnl

    // "zxj", "zfj" or "zfz", for the three families that have a prefix.
    QString prefix(Family family) const;

    // Folders below the install root, without a closing slash.
    QString dataFolder() const { return "data/" + folder + "/" + folder + "data"; }
    QString localFolder() const { return "data/" + folder + "/" + folder + "local"; }
};

std::span<const Kind> kinds();

// By letter or by folder, in any case; null when there is no such kind.
const Kind* findKind(const QString& letterOrFolder);
const Kind& kind(const QString& letterOrFolder);

}  // namespace morvel::survey
