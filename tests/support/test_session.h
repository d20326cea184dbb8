// A freshly laid-out install root that goes away with the test.
//
//   TestSession test;
//   test.append("pxj2", {{"xxdm", "370102001001"}, {"bh", "01"}, {"x1", "12"}});
//   EXPECT_THAT(test.column("pxj2", "x1"), ElementsAre("12"));
#pragma once

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include "survey/session.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace morvel::support {

using Values = survey::SharedRecord::Values;

// Appends one record for each set of values to the table of that code.
void append(survey::Session& session, const QString& table, const std::vector<Values>& records);

// Sets a field of the table's first record in key order, and returns that record as it was.
store::Record changeFirst(survey::Session& session, const QString& table, const QString& field,
                          const QString& value);

// Marks the record at `position` in stored order for deletion, as another program would, and leaves it in
// the file.
void markForDeletion(survey::Session& session, const QString& table, int position);

// One field of every record, in stored order.
QStringList column(survey::Session& session, const QString& table, const QString& field);

// The text as a Chinese input method types it in its full-width mode: digits, signs and point full-width.
inline QString fullWidth(QString text) {
    for (QChar& letter : text) {
        if (QString("0123456789+-.").contains(letter)) {
            letter = QChar(letter.unicode() + (u'０' - u'0'));
        }
    }
    return text;
}

class TestSession {
public:
    TestSession() = default;
    // On files that the test may fail.
    explicit TestSession(std::shared_ptr<store::FileSystem> files)
        : session_(folder_.path(), std::move(files)) {}

    survey::Session& operator*() { return session_; }
    survey::Session* operator->() { return &session_; }

    void append(const QString& table, const Values& record) { support::append(session_, table, {record}); }
    QStringList column(const QString& table, const QString& field) {
        return support::column(session_, table, field);
    }

private:
    QTemporaryDir folder_;
    survey::Session session_{folder_.path(), store::FileSystem::unsynced()};
};

}  // namespace morvel::support
