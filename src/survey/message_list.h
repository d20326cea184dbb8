// The message list xxerr1: a title line, then one line for each finding of a run. Lines wait in memory until
// the list is saved, which reading it also does.
//
//   session.messages().start(kTitleIndent, "pxj2->数 据 检 测 报 告");
//   session.messages().add(finding);
//   const store::Table list = session.messages().table();  // the field xx
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/transaction.h"

namespace morvel::survey {

// The blanks in front of a program's own title line.
inline constexpr int kTitleIndent = 30;

class MessageList {
public:
    explicit MessageList(store::Store& store) : store_(store) {}

    // Empties the list and writes the title line.
    void start(const QString& title);
    void start(int blanks, const QString& title) { start(QString(blanks, ' ') + title); }

    // A character that GBK lacks becomes "?". What exceeds the field goes on in a further line.
    void add(const QString& line);
    void addBytes(std::string_view gbkLine);
    // Adds the line unless the list holds it since its start: what each program of a run would find again,
    // such as a unit that the register lacks, is said once for the whole run.
    void addOnce(const QString& line);

    // `alongside` stages what goes by the same commit.
    void save(const std::function<void(store::Transaction&)>& alongside = {});
    // The lines that wait for save(), in the parts that save() writes.
    std::vector<std::string> waitingParts() const;
    // Ends a run that failed, so that no earlier run's lines stand for it: what the run wrote is kept, with
    // the failure after it. A run that wrote nothing leaves the list alone.
    void fail(const QString& failure);

    store::Table table();
    QStringList lines();

    // What save() would write, for a later run to write with restore() where the store cannot be changed now.
    QByteArray unsaved() const;
    // `complete` may add lines to those of `unsaved` before they are saved.
    void restore(const QByteArray& unsaved, const std::function<void(QStringList&)>& complete = {});
    // Puts these in place of the list, as waitingParts() gave them, for the next save.
    void restoreParts(std::vector<std::string> parts);

private:
    store::Store& store_;
    bool emptied_ = false;
    std::deque<std::string> waiting_;
    std::set<std::string> saidOnce_;
};

}  // namespace morvel::survey
