// The edit buffer of a register editor: one unit's record, stored or new. Nothing reaches the register before
// save(). Columns count from 0, as RegisterDef lists them.
//
//   RegisterEntry school(session, registerDef(table("pxj11")), "110101000001");
//   school.setText(0, "第一中学");
//   if (school.validate().isEmpty()) {
//       school.save();
//   }
#pragma once

#include "store/transaction.h"
#include "survey/register_def.h"
#include "survey/session.h"

namespace morvel::registers {

// A name that begins with "dele", in any letter case and after any blanks, the full-width one of Chinese
// input among them, asks for its record to be deleted. The editor, the purge and every other test go by this
// alone.
bool isDeletionMarker(const QString& name);
// Said where such a name is typed or imported but no one can be asked to confirm the deletion.
inline constexpr char kMarkerRefused[] = "名称不能以“dele”开头；删除请用代码编辑或数据删除。";

// Removes the records that are stored under such a name.
void purgeMarked(survey::Session& session, const survey::TableDef& unitRegister);

class RegisterEntry {
public:
    // A save from the register editor, which asks before it deletes a unit whose name is the deletion marker;
    // a print; or a save where no one can be asked that, which refuses such a name with kMarkerRefused.
    enum class Purpose { Save, Print, SaveWithoutAsking };

    RegisterEntry(survey::Session& session, const survey::RegisterDef& def, const QString& code);

    const QString& code() const { return code_; }
    const QString& text(int column) const { return texts_[column]; }
    void setText(int column, const QString& text);
    // The GBK bytes that a column takes: more than defined if another program has made the field wider.
    int width(int column) const { return widths_[column]; }
    const QString& organisationCode() const { return organisationCode_; }
    void setOrganisationCode(const QString& code) { organisationCode_ = code; }

    bool isMarked() const { return isDeletionMarker(texts_.front()); }
    // False where another column's code rules this one out, as a city does a county-town seat.
    bool applies(int column) const;

    // The message of the first test that fails; empty if all pass. On the way, codes are trimmed, defaults
    // filled in and columns that do not apply emptied, so that what is saved is what was tested.
    QString validate(Purpose purpose = Purpose::Save);
    // After validate() has refused the record: the column whose test failed; -1 if it was the code's.
    int refusedColumn() const { return refusedColumn_; }

    // Writes the code, the texts and the codes that they make up into `record`, as a save does.
    void writeInto(store::Record& record) const;

    void save();
    // Saves, and writes the name and attributes into the unit's rows in all of the kind's tables; or, if that
    // fails, changes nothing.
    void saveAndPush();
    // Removes the unit from the register and from all of the kind's tables, or from none.
    void erase();

private:
    store::Record saveInto(store::Transaction& transaction) const;
    QString validateColumn(int position, Purpose purpose);
    QString composedOf(const QStringList& fields) const;

    survey::Session& session_;
    const survey::RegisterDef& def_;
    QString code_;
    QString organisationCode_;
    QStringList texts_;
    QList<int> widths_;
    int refusedColumn_ = -1;
};

}  // namespace morvel::registers
