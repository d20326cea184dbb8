#include "support/test_session.h"

#include "store/transaction.h"

namespace morvel::support {

void append(survey::Session& session, const QString& table, const std::vector<Values>& records) {
    store::Transaction transaction(session.store());
    store::TableEdit& edit = transaction.edit(survey::table(table).path);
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
    store::Record changed(records.front());
    changed.setText(field, value);
    store::Transaction transaction(session.store());
    transaction.edit(survey::table(table).path).update(records.front(), changed);
    transaction.commit();
    return store::Record(records.front());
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
