/*
 * Keeps the shared pick list equal to a register, and hands unit codes on through two shared
 * records. The writing calls build on one another: remember writes what set does and one field
 * more, and pick adds the hand-over record to that. None of them checks the code, so isRegistered
 * has to be asked first.
 */
#include "progs/entry/current_unit.h"

#include <cstring>

#include "store/transaction.h"
#include "survey/shared_tables.h"

namespace morvel::entry {
namespace {

bool offers(const store::Table& list, const store::RecordList& units) {
    // Both tests must come before the loop: the units are indexed by the list's position, and
    // bytes can be compared only in the layout that a new list would have.
    if (list.size() != units.size() || !list.schema().sameLayout(survey::sharedSchema("combtemp"))) {
        return false;
    }
    store::Record wanted(list.schema());
    std::size_t position = 0;
    for (const store::RecordView offered : list) {
        // The unit is first brought into the list's layout, so that both records can be compared
        // byte by byte.
        wanted.copyFrom(units[position++]);
        if (std::memcmp(offered.data(), wanted.data(), list.schema().recordSize()) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void rebuildPickList(survey::Session& session, const survey::TableDef& unitRegister) {
    const store::RecordList units = session.open(unitRegister).ordered();
    // Nearly every bar asks for the list that is there already, and comparing is cheaper than writing.
    if (offers(pickList(session), units)) {
        return;
    }
    store::Transaction transaction(session.store());
    store::TableEdit& list =
        transaction.create(survey::sharedPath("combtemp"), survey::sharedSchema("combtemp"));
    for (const store::RecordView unit : units) {
        list.append(unit);
    }
    transaction.commit();
}

store::Table pickList(survey::Session& session) {
    return survey::openShared(session.store(), survey::sharedPath("combtemp"));
}

// The session and the register are kept as references and must outlive this object.
CurrentUnit::CurrentUnit(survey::Session& session, const survey::TableDef& unitRegister)
    : session_(session), register_(unitRegister) {}

bool CurrentUnit::isRegistered(const QString& code) const {
    return !code.trimmed().isEmpty() && !session_.open(register_).find(code).empty();
}

QString CurrentUnit::code() const {
    return session_.xxflag1().text(register_.codeField());
}

QString CurrentUnit::lastPick() const {
    return session_.xxflag1().text(field("comb"));
}

QString CurrentUnit::toCheck() const {
    return session_.xxdm1().text(field("chk"));
}

QString CurrentUnit::toDelete() const {
    return session_.xxdm1().text(field("del"));
}

void CurrentUnit::set(const QString& code, const QStringList& blanks) {
    session_.xxflag1().set(headerOf(code, blanks));
}

void CurrentUnit::remember(const QString& code, const QStringList& blanks) {
    // The header fields and the last pick go to the record in a single call.
    survey::SharedRecord::Values values = headerOf(code, blanks);
    values.emplace_back(field("comb"), code);
    session_.xxflag1().set(values);
}

void CurrentUnit::pick(const QString& code, const QStringList& blanks) {
    remember(code, blanks);
    session_.xxdm1().set({{field("chk"), code}, {field("del"), code}, {register_.codeField(), code}});
}

// The current unit and the unit handed over for deletion stay as they are.
void CurrentUnit::handToCheck(const QString& code, const QString& form) {
    session_.xxdm1().set({{field("chk"), code}, {"chkform", form}});
}

survey::SharedRecord::Values CurrentUnit::headerOf(const QString& code, const QStringList& blanks) const {
    const store::RecordList found = session_.open(register_).find(code);
    survey::SharedRecord::Values values{{register_.codeField(), code}};
    for (const char* name : {"xxmc", "xz", "xzxx", "xxsx", "gdnz", "rxnl", "distname", "sxcode"}) {
        // Asked before the register is, so a field named in blanks is emptied even if the register
        // has no such field. One that is in neither is not passed on at all.
        if (blanks.contains(name)) {
            values.emplace_back(name, QString());
        } else if (register_.hasField(name)) {
            // An unregistered code gives empty texts, which keeps the details of the unit before
            // from standing beside the new code.
            values.emplace_back(name, found.empty() ? QString() : found.front().text(name).trimmed());
        }
    }
    return values;
}

// The prefix "comb" gives combxxdm for a register with schools and combdist for another, so the
// two sorts of unit do not overwrite each other's picks.
QString CurrentUnit::field(const QString& prefix) const {
    return prefix + (register_.hasSchools() ? "xxdm" : "dist");
}

}  // namespace morvel::entry
