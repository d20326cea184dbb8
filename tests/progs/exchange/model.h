// The receipt's rule (docs/exchange.md, "What receiving does") as a plain function, written apart from the
// exchange's code, against which the program's receipts are compared: the root after a set of packages taken
// is worked out straight from that set and the root before it, never by taking the packages one after
// another.
//
//     const ModelFamily family{"gxj11", {"gxj11", "gxj2", "gxj99"}};
//     const Outcome after = rootAfter(family, {}, {ModelTaking{&p1}, ModelTaking{&p2}, ModelDeletion{...}});
//     after.rows.at("gxj2").at("370121002001")  // the unit's rows in that table
#pragma once

#include <QString>
#include <QStringList>
#include <compare>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <variant>
#include <vector>

namespace morvel::exchange::model {

using Codes = std::set<QString>;
// A unit's rows in a table, each row its fields' values joined, in the order of the rows.
using Rows = QStringList;
// Table → unit → rows; a unit that a table lacks has no rows in it.
using Root = std::map<QString, std::map<QString, Rows>>;

// Of two packages the newer is the one made later; then the one whose sender's code is greater; then the one
// whose contents' checksum is greater.
struct Stamp {
    qint64 made = 0;  // milliseconds
    QString sender;
    quint32 checksum = 0;

    friend std::strong_ordering operator<=>(const Stamp& a, const Stamp& b) {
        if (const auto order = a.made <=> b.made; order != 0) {
            return order;
        }
        if (const int text = QString::compare(a.sender, b.sender); text != 0) {
            return text < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        }
        return a.checksum <=> b.checksum;
    }
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

struct ModelPackage {
    QString name;  // of the file
    Stamp stamp;
    bool complete = false;
    // The leading digits of the units that it speaks for where it is complete: its sender's own unit and
    // those under it, or the sender's whole code where it speaks for that alone.
    QString under;
    // What it brings, in the receiver's tables, of the units of its area; not the copies of its sender's
    // superiors that a supervisor register brings, which are `superiors`.
    Root rows;
    Root superiors;
    // Comprehensive tables, which only the county-table bar takes, as county tables: no single-table bar
    // finds its table in them.
    bool comprehensive = false;

    bool hasUnit(const QString& unit) const;
};

enum class ModelBar {
    Whole,          // the bar of its family, or the county-table bar for comprehensive tables
    Single,         // a single-table bar
    Unconditional,  // the unconditional receive
};

struct ModelTaking {
    const ModelPackage* package = nullptr;
    ModelBar bar = ModelBar::Whole;
    QString single;  // the table of a single-table bar
    int run = 0;     // of the receipts, which one took it
    // Of a complete package, whether it speaks for the unit; where none is given, for the codes that begin
    // with its `under`.
    std::function<bool(const QString&)> speaks = {};
};

// A deletion by hand: of a unit with its register row, of its tables alone, or of every unit of an area.
struct ModelDeletion {
    enum class Reach { Unit, Tables, Area };
    QString code;  // the unit's, or the area's leading digits
    Reach reach = Reach::Unit;
    // Whether it reached a unit of the end; where none is given, by `code` and `reach`.
    std::function<bool(const QString&)> reaches = {};
};

// A renumbering here: the codes that begin with `from`, a whole code or leading digits, begin with `to` from
// then on, in the tables and in all that was taken. Packages made after it, as `Stamp::made`, speak in the
// codes of after it; by default it was done after every package was made.
struct ModelRenumbering {
    QString from;
    QString to;
    qint64 when = std::numeric_limits<qint64>::max();
};

// A code registered here by hand, with the rows typed in for it.
struct ModelTyping {
    QString unit;
    std::map<QString, Rows> rows;  // by table
};

using ModelEvent = std::variant<ModelTaking, ModelDeletion, ModelRenumbering, ModelTyping>;

struct ModelFamily {
    QString unitRegister;
    std::vector<QString> tables;  // every table of the family, the register among them
};

struct Outcome {
    Root rows;
    // Table → unit → the package whose rows stand; a unit that lacks it has rows from none of the set.
    std::map<QString, std::map<QString, QString>> source;

    bool hasRows(const QString& unit) const;
};

// The root after `events`, which are takings, and deletions, renumberings and registrations by hand between
// them. For each unit the takings that count are those after the last deletion that reached it, by its code
// or its area, also where no package had held the unit yet; what such a deletion left stands for the root
// before them. Codes are those of the end: a package's codes go through every renumbering done after it
// was made, and through none done before; a package speaks for the units whose codes, so read, lay in its
// area.
Outcome rootAfter(const ModelFamily& family, const Root& before, const std::vector<ModelEvent>& events);

}  // namespace morvel::exchange::model
