/*
 * Puts records into a session's tables and reads them back, for tests. Appending and changing go
 * through a store transaction and count only once it commits, while marking for deletion goes
 * round the store and edits the bytes of the table's file.
 */
#include "support/test_session.h"

#include <QFile>
#include <QtEndian>

#include "store/transaction.h"

namespace morvel::support {

void append(survey::Session& session, const QString& table, const std::vector<Values>& records) {
    store::Transaction transaction(session.store());
    store::TableEdit& edit = transaction.edit(survey::table(table).path);
    // All the records share one transaction, so a throw on the way leaves the commit unreached.
    for (const Values& values : records) {
        store::Record record(edit.schema());
        for (const auto& [field, value] : values) {
            record.setText(field, value);
        }
        edit.append(record);
    }
    transaction.commit();
}

store::Record changeFirst(survey::Session& session, const QString& table, const QString& field,
                          const QString& value) {
    const store::RecordList records = session.open(survey::table(table)).ordered();
    // The change is made on a copy, because the update takes both the record as it was read and
    // its new form.
    store::Record changed(records.front());
    changed.setText(field, value);
    store::Transaction transaction(session.store());
    transaction.edit(survey::table(table).path).update(records.front(), changed);
    transaction.commit();
    return store::Record(records.front());
}

void markForDeletion(survey::Session& session, const QString& table, int position) {
    QFile file(session.store().filePath(survey::table(table).path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // A DBF header holds its own length at byte 8 and the record length at byte 10, both
    // little-endian. A record's first byte is its deletion flag. With a header of 97 and records
    // of 20, position 2 is at byte 137. Positions count from 0 and are not checked against the
    // file's end.
    const auto start = qFromLittleEndian<quint16>(bytes.constData() + 8);
    const auto size = qFromLittleEndian<quint16>(bytes.constData() + 10);
    bytes[start + position * size] = '*';
    // Written anew, not in place: a table that is open may still be mapped.
    ASSERT_TRUE(file.remove() && file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList column(survey::Session& session, const QString& table, const QString& field) {
    const store::Table records = session.open(survey::table(table));
    QStringList texts;
    for (const store::RecordView record : records) {
        texts << record.text(field);
    }
    return texts;
}

}  // namespace morvel::support
