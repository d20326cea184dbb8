/*
 * Holds one unit's record as a list of texts, one for each column of the register's definition,
 * and brings it back into the store. The constructor fills the texts from the stored record,
 * setText changes them, and validate both tests and normalises them. It has to run before a save,
 * since saving tests nothing itself. Both kinds of save go through saveInto and writeInto; they
 * and erase each commit one transaction, so that the register and the tables under it change
 * together.
 */
#include "progs/registers/register_entry.h"

#include "progs/exchange/takings.h"

#include <algorithm>

#include "progs/registers/new_code.h"
#include "progs/registers/unit_data.h"
#include "store/error.h"
#include "store/gbk.h"

namespace morvel::registers {
namespace {

using survey::RegisterColumn;

// An area code in positions 1 to 5 and a number from position 7 on; what stands between them is free.
bool isCompletePhone(const QString& text) {
    const QString area = gbk::cut(text, 5);
    // Places are counted in GBK bytes but mid() counts characters, so the length of the six-byte
    // cut is used as the offset. In "010   62345678" the area is "010" with two blanks, the sixth
    // place is skipped and the number is "62345678".
    const QString number = text.mid(gbk::cut(text, 6).size());
    return !area.trimmed().isEmpty() && !number.trimmed().isEmpty();
}

bool isValid(const RegisterColumn& column, const QString& text) {
    if (column.isList()) {
        // A code wider than its places could not be composed, as a Chinese character in a flag could not.
        const QString code = column.codeOf(text);
        // acceptsAny waives the list of codes, but not the width.
        return gbk::length(code) <= column.codeLength &&
               (column.acceptsAny || column.accepted.contains(code));
    }
    // The least length is in GBK bytes without outer blanks, so a least of 4 is met by two Chinese
    // characters.
    return column.phone ? isCompletePhone(text) : gbk::length(text.trimmed()) >= column.least;
}

// The store's own message for a character that GBK lacks, so that the question before a save is not asked in
// vain.
QString unstorable(const QString& text) {
    if (gbk::canEncode(text)) {
        return {};
    }
    try {
        // Called for its exception alone; the encoded bytes are dropped.
        gbk::encode(text);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

// Spares decoding the many names without the four letters. It asks nothing of what stands before them, so
// that the name itself decides, as it does in the editor.
bool hasMarkedName(const store::RecordView& record, const store::Field& name) {
    constexpr std::string_view kLetters = "dele";
    const std::string_view bytes = record.bytes(name);
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'D', 0x44, becomes 0x64, 'd'.
    const auto sameLetter = [](char stored, char letter) { return (stored | 0x20) == letter; };
    // Not std::ranges::search, whose result the clang of the fuzzing build cannot compile.
    const auto found = std::search(bytes.begin(), bytes.end(), kLetters.begin(), kLetters.end(), sameLetter);
    // The second byte of a GBK character can have the value of an ASCII letter, and the letters
    // may also stand in mid-name, so a hit only makes the name worth decoding.
    return found != bytes.end() && isDeletionMarker(record.text(name));
}

// The register is packed, so that nothing of a purged record stays in the file.
void removeMarked(store::TableEdit& edit, const survey::TableDef& unitRegister) {
    const store::Field& name = edit.schema().field(unitRegister.nameField());
    edit.packIfRemoving();
    edit.removeIf([&name](const store::RecordView& record) { return hasMarkedName(record, name); });
}

}  // namespace

bool isDeletionMarker(const QString& name) {
    return name.trimmed().startsWith("dele", Qt::CaseInsensitive);
}

// Works on the register alone: rows of these units in the kind's tables are not touched. erase()
// calls removeMarked directly instead, to keep the removal within its own transaction.
void purgeMarked(survey::Session& session, const survey::TableDef& unitRegister) {
    store::Transaction transaction(session.store());
    removeMarked(transaction.edit(unitRegister.path), unitRegister);
    transaction.commit();
}

// Session and definition are kept by reference and must outlive the entry. For a code that is not
// stored, every text starts empty, as does the organisation code.
RegisterEntry::RegisterEntry(survey::Session& session, const survey::RegisterDef& def, const QString& code)
    : session_(session), def_(def), code_(code) {
    const store::Table table = session.open(*def.table);
    const store::RecordList stored = table.find(code);
    for (const RegisterColumn& column : def.columns) {
        texts_ << (stored.empty() ? QString() : stored.front().text(column.field));
        widths_ << std::max(column.width, table.field(column.field).width);
    }
    if (!stored.empty() && def.table->hasSchools()) {
        organisationCode_ = stored.front().text("jgdm");
    }
}

void RegisterEntry::setText(int column, const QString& text) {
    // The cut goes by bytes, not characters: a width of 10 holds five Chinese characters.
    texts_[column] = gbk::cut(text, width(column));
}

bool RegisterEntry::applies(int column) const {
    const RegisterColumn& dependent = def_.columns[column];
    if (dependent.unlessColumn.isEmpty()) {
        // With no other column to depend on, only a column without a fixed code applies.
        return dependent.fixedCode.isEmpty();
    }
    const int other = def_.positionOf(dependent.unlessColumn);
    return !dependent.unlessCodes.contains(def_.columns[other].codeOf(texts_[other]));
}

QString RegisterEntry::validate(Purpose purpose) {
    refusedColumn_ = -1;
    if (purpose == Purpose::SaveWithoutAsking && isMarked()) {
        refusedColumn_ = 0;
        return kMarkerRefused;
    }
    if (QString refusal = incompleteCode(*def_.table, code_); !refusal.isEmpty()) {
        return refusal;
    }
    // A marked record is on its way to deletion, so only its name is tested. isMarked() reads the
    // first text, hence the name has to be column 0 of the definition.
    const int tested = isMarked() ? 1 : static_cast<int>(texts_.size());
    for (int column = 0; column < tested; ++column) {
        if (QString refusal = validateColumn(column, purpose); !refusal.isEmpty()) {
            refusedColumn_ = column;
            return refusal;
        }
    }
    return {};
}

// Changes the text as well as testing it, so the order matters: a column that does not apply is
// emptied before any test could refuse it, and defaults are filled in before blankness is judged.
// applies() reads the ruling column as it stands at that moment, already trimmed and defaulted if
// it is listed earlier.
QString RegisterEntry::validateColumn(int position, Purpose purpose) {
    const RegisterColumn& column = def_.columns[position];
    QString& text = texts_[position];
    if (!column.fixedCode.isEmpty()) {
        return {};
    }
    if (!applies(position)) {
        text.clear();
        return {};
    }
    if (column.isList() || column.trimmed) {
        text = text.trimmed().isEmpty() ? column.defaultCode : text.trimmed();
    }
    if (const QString refusal = unstorable(text); !refusal.isEmpty()) {
        return refusal;
    }
    const bool blank = text.trimmed().isEmpty();
    // For such a column a print asks only that it is not blank; length and list are not tested.
    if (purpose == Purpose::Print && !column.emptyOnPrintMessage.isEmpty()) {
        return blank ? column.emptyOnPrintMessage : QString();
    }
    if (blank && !column.emptyMessage.isEmpty()) {
        return column.emptyMessage;
    }
    if (isValid(column, text)) {
        return {};
    }
    // replace() works in place, so the message is copied first to leave the definition as it is.
    return QString(column.invalidMessage).replace("{code}", column.codeOf(text)).replace("{text}", text);
}

QString RegisterEntry::composedOf(const QStringList& fields) const {
    QString codes;
    for (const QString& field : fields) {
        const int position = def_.positionOf(field);
        const RegisterColumn& column = def_.columns[position];
        // Every code keeps its own places, whatever was typed into a column that is not tested.
        codes += gbk::padded(column.codeOf(texts_[position]), column.codeLength);
    }
    return codes;
}

void RegisterEntry::save() {
    store::Transaction transaction(session_.store());
    saveInto(transaction);
    transaction.commit();
}

void RegisterEntry::saveAndPush() {
    store::Transaction transaction(session_.store());
    // saveInto runs first, being an argument, so the rows are stamped from the very record that
    // goes into the register.
    pushUnit(session_, transaction, *def_.table, saveInto(transaction));
    transaction.commit();
}

store::Record RegisterEntry::saveInto(store::Transaction& transaction) const {
    const store::Table table = session_.open(*def_.table);
    const store::RecordList stored = table.find(code_);
    // Starting from the stored record keeps the values of fields that no column of the editor
    // covers.
    store::Record record = stored.empty() ? store::Record(table.schema()) : store::Record(stored.front());
    writeInto(record);

    if (stored.empty()) {
        transaction.edit(def_.table->path).append(record);
        exchange::keepCodeTakings(session_.store(), transaction, *def_.table, {code_});
    } else {
        transaction.edit(def_.table->path).update(stored.front(), record);
    }
    return record;
}

void RegisterEntry::writeInto(store::Record& record) const {
    record.setText(def_.table->codeField(), code_);
    if (def_.table->hasSchools()) {
        record.setText("jgdm", organisationCode_);
    }
    for (int column = 0; column < texts_.size(); ++column) {
        record.setText(def_.columns[column].field, texts_[column]);
    }
    // Composed fields come last, so that one which is also a column's own field ends up with the
    // composed codes.
    for (auto each = def_.composed.begin(); each != def_.composed.end(); ++each) {
        record.setText(each.key(), composedOf(each.value()));
    }
}

void RegisterEntry::erase() {
    const store::RecordList stored = session_.open(*def_.table).find(code_);
    store::Transaction transaction(session_.store());
    store::TableEdit& edit = transaction.edit(def_.table->path);
    // A code without a stored record is no error: marked records and the unit's rows are removed
    // all the same.
    if (!stored.empty()) {
        edit.remove(stored.front());
    }
    removeMarked(edit, *def_.table);
    deleteUnitRows(session_, transaction, *def_.table, code_);
    transaction.commit();
}

}  // namespace morvel::registers
