// What choosers and pickers leave for the forms and programs that follow them: the pick list combtemp, the
// current-unit record xxflag1 and the hand-over record xxdm1.
//
//   CurrentUnit current(session, table("pxj11"));
//   if (current.isRegistered(code)) {
//       current.pick(code);
//   }
#pragma once

#include "survey/session.h"

namespace morvel::entry {

// Fills the pick list with the code and name of every record of the register, in code order.
void rebuildPickList(survey::Session& session, const survey::TableDef& unitRegister);
store::Table pickList(survey::Session& session);

// The current school, or the current unit, according to the register.
class CurrentUnit {
public:
    CurrentUnit(survey::Session& session, const survey::TableDef& unitRegister);

    // A blank code never is.
    bool isRegistered(const QString& code) const;

    QString code() const;
    QString lastPick() const;
    // The units that were handed over for a single-unit check and for a deletion.
    QString toCheck() const;
    QString toDelete() const;

    // Makes the unit current, with what the register holds of it. The fields `blanks` are emptied instead.
    void set(const QString& code, const QStringList& blanks = {});
    // As set(), and the unit is the one that the next chooser offers first.
    void remember(const QString& code, const QStringList& blanks = {});
    // As remember(), and the unit is the one that single-unit checks and deletions work on.
    void pick(const QString& code, const QStringList& blanks = {});

    // Names the unit for a single-table check, and the form that its report leads back to.
    void handToCheck(const QString& code, const QString& form);

private:
    survey::SharedRecord::Values headerOf(const QString& code, const QStringList& blanks) const;
    QString field(const QString& prefix) const;

    survey::Session& session_;
    const survey::TableDef& register_;
};

}  // namespace morvel::entry
