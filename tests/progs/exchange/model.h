// The receipt's rules (docs/exchange.md) as a plain model, written apart from the exchange's code, against
// which the program's receipts are compared: a map of unit → per-table rows and when the package that they
// came from was made, and a ledger of senders.
//
//     ModelRoot root({"gxj2", "gxj99"});
//     const ModelJudgement judgement = root.judge(package, ModelBar::Whole);
//     if (judgement.taken) root.take(package, judgement, ModelBar::Whole);
#pragma once

#include <QString>
#include <compare>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace morvel::exchange::model {

using Codes = std::set<QString>;

// When a package was made, and by whom: of two made in the same millisecond, the one whose sender's code is
// greater counts as the newer.
struct Stamp {
    qint64 made = 0;  // milliseconds
    QString sender;

    friend std::strong_ordering operator<=>(const Stamp& a, const Stamp& b) {
        if (const auto order = a.made <=> b.made; order != 0) {
            return order;
        }
        const int text = QString::compare(a.sender, b.sender);
        return text < 0 ? std::strong_ordering::less
                        : (text > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// A unit's figure in each table in which it has rows: the first row's first column, which may be blank.
using Figures = std::map<QString, QString>;

struct ModelPackage {
    QString name;    // of the file
    QString branch;  // the leading digits of its sender's own unit and the units under it
    Stamp stamp;
    bool complete = false;
    QString table;  // of a single-table package
    std::map<QString, Figures> units;

    bool holds(const QString& unit) const { return units.contains(unit); }
};

enum class ModelBar { Whole, Single };

struct ModelJudgement {
    bool taken = false;
    Codes units;     // that it brings
    Codes heldBack;  // older here, or withdrawn since by its own sender
    Codes withdrawn;
    // Of the withdrawn, those whose data had replaced another sender's, by that sender.
    std::map<QString, Codes> reopened;
    std::map<QString, std::set<QString>> tables;  // that it brings, of each unit brought
    QString refusal;                              // why not taken, in the model's words
};

class ModelRoot {
public:
    // The family's tables other than its register.
    explicit ModelRoot(std::vector<QString> tables) : tables_(std::move(tables)) {}

    // `single`: the table of a single-table bar.
    ModelJudgement judge(const ModelPackage& package, ModelBar bar, const QString& single = {}) const;
    void take(const ModelPackage& package, const ModelJudgement& judgement, ModelBar bar);
    // A deletion of all of a unit's tables by hand, or of those of every unit of an area: the register keeps
    // them, and the ledger forgets them.
    void erase(const QString& unit);
    void eraseArea(const QString& leadingDigits);
    Codes registered() const;

    // Unit → its figures, of the registered units: what the stored tables should hold.
    std::map<QString, Figures> stored() const;
    bool isRegistered(const QString& unit) const { return units_.contains(unit); }
    bool hasRows(const QString& unit, const QString& table) const;

private:
    struct Rows {
        std::optional<QString> figure;  // none: no rows
        std::optional<Stamp> stamp;     // none: not from a package
    };
    struct Unit {
        std::map<QString, Rows> tables;
        std::optional<Stamp> complete;    // of the complete package that it last came in
        std::optional<QString> replaced;  // the other sender whose complete package that one replaced
    };

    bool newerThan(const Unit& unit, const Stamp& stamp) const;

    std::vector<QString> tables_;
    std::map<QString, Unit> units_;          // registered
    std::map<QString, Stamp> withdrawals_;   // unit → the package that withdrew it
    std::map<QString, Stamp> lastComplete_;  // sender → its last complete package taken
};

}  // namespace morvel::exchange::model
