// Gives schools or units other codes, in their register and in every table under it, in one transaction.
// A Recoding that could be made is one that can be carried out: a malformed code, a code that is in use in
// any of the tables, and a missing table are each an Error, and nothing has changed then.
//
//   Recoding recoding = Recoding::ofPrefix(session, table("pxj11"), "370102", "370112");
//   if (userAgrees(recoding.tally().text())) {
//       recoding.commit();
//   }
#pragma once

#include <functional>
#include <string>

#include "progs/upkeep/tally.h"
#include "store/transaction.h"
#include "survey/session.h"

namespace morvel::upkeep {

class Recoding {
public:
    // The new code must be one that the user could type into the register.
    static Recoding ofUnit(survey::Session& session, const survey::TableDef& unitRegister,
                           const QString& from, const QString& to);

    // All codes that begin with `from`. Like a single new code, every new one must lie in the user's area: a
    // county that gets a new code is chosen on the level form first.
    static Recoding ofPrefix(survey::Session& session, const survey::TableDef& unitRegister,
                             const QString& from, const QString& to);

    const Tally& tally() const { return tally_; }
    void commit();

private:
    Recoding(survey::Session& session, const survey::TableDef& unitRegister, const QString& from,
             const QString& to);

    std::string recoded(std::string_view code) const;
    void testCode(const std::string& code, std::string& inArea) const;
    // Tells `report` how far it is through the table, every few thousand records.
    void recode(store::Transaction& transaction, const survey::TableDef& table,
                const std::function<void(std::size_t done, std::size_t total)>& report) const;

    survey::Session& session_;
    const survey::TableDef& register_;
    survey::TableList tables_;
    std::string from_;
    std::string to_;
    Tally tally_;
};

}  // namespace morvel::upkeep
