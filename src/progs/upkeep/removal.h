// Records to be removed from any number of tables. They are first found and counted, so that the user can be
// asked, and then go in one transaction. A table whose file is missing is noted in the tally and passed over.
//
//   Removal removal(session, registers::tablesUnder(session, table("pxj11")), recordsOfArea("3701"));
//   if (userAgrees(removal.tally().text())) {
//       removal.commit();
//   }
#pragma once

#include <functional>
#include <type_traits>

#include "progs/upkeep/tally.h"
#include "survey/session.h"

namespace morvel::upkeep {

// Picks records of a table whose first key field is the school or unit code. Of one unit or area, it names
// that code or those leading digits, which a removal of units then forgets in the exchange's records,
// whatever records it finds.
struct Selection {
    template <typename Pick>
    requires std::is_invocable_r_v<store::RecordList, Pick, const store::Table&> Selection(Pick pick,
                                                                                           QString reach = {})
        : pick(std::move(pick)), reach(std::move(reach)) {}

    store::RecordList operator()(const store::Table& table) const { return pick(table); }

    std::function<store::RecordList(const store::Table&)> pick;
    QString reach;
};

Selection allRecords();
Selection recordsWithoutCode();

// With a blank code or area these three pick nothing.
Selection recordsOfUnit(const QString& code);
Selection recordsOfArea(const QString& leadingDigits);
Selection recordsOutsideArea(const QString& leadingDigits);

class Removal {
public:
    Removal(survey::Session& session, const survey::TableList& tables, const Selection& selection);

    // Also empties a table that is made on demand, if it has been made.
    void addWorkTable(const QString& path, const QString& label);

    const Tally& tally() const { return tally_; }
    void commit();

private:
    // What goes from one table: some of its records, or all.
    struct Part {
        QString path;
        store::RecordList records;
        bool wholeTable;
    };

    void add(const QString& path, const QString& label, const Selection& selection);

    survey::Session& session_;
    // Set where units go as a whole, and not just their rows of one table.
    const survey::TableDef* unitRegister_ = nullptr;
    QString reach_;
    std::vector<Part> parts_;
    Tally tally_;
};

}  // namespace morvel::upkeep
