/*
 * Gathers the lines of a run in memory as GBK bytes and writes them to the stored list in one
 * transaction. start() only sets emptied_ and drops what waits; the stored list stays until the
 * next save() creates it anew, and later saves append. Reading through table() or lines() saves
 * first, so it shows the waiting lines too. unsaved() and restore() carry the same state, the flag
 * and the lines, over to a later run.
 */
#include "survey/message_list.h"

#include <QDataStream>
#include <QIODevice>

#include "store/gbk.h"
#include "store/transaction.h"
#include "survey/shared_tables.h"

namespace morvel::survey {
namespace {

constexpr const char* kName = "xxerr1";

}  // namespace

void MessageList::start(const QString& title) {
    emptied_ = true;
    waiting_.clear();
    saidOnce_.clear();
    add(title);
}

void MessageList::add(const QString& line) {
    addBytes(gbk::encodeLossy(line));
}

// A control byte that a file holds, in a code that a finding quotes, shows as "?".
void MessageList::addBytes(std::string_view gbkLine) {
    waiting_.push_back(gbk::printableBytes(gbkLine));
}

void MessageList::addOnce(const QString& line) {
    std::string bytes = gbk::encodeLossy(line);
    // Only lines that came through here are remembered, not those of add(). Saving does not forget
    // them, so a line said before a save is not said again after it.
    if (!saidOnce_.contains(bytes)) {
        // Must come before the insert, which moves the bytes away.
        addBytes(bytes);
        saidOnce_.insert(std::move(bytes));
    }
}

void MessageList::save(const std::function<void(store::Transaction&)>& alongside) {
    // With nothing waiting, a transaction is still needed if the caller has something of its own
    // to store.
    if (waiting_.empty() && !alongside) {
        return;
    }
    store::Transaction transaction(store_);
    if (!waiting_.empty()) {
        // The list is only ever the last run's, so one that is lost or damaged is simply made anew.
        const QString path = sharedPath(kName);
        store::TableEdit& list = emptied_ || !store_.exists(path)
                                     ? transaction.create(path, sharedSchema(kName))
                                     : transaction.edit(path);
        store::Record record(list.schema());
        const store::Field& field = list.schema().field("xx");
        for (const std::string& part : waitingParts()) {
            record.setBytes(field, part);
            list.append(record);
        }
    }
    if (alongside) {
        // Staged before the one commit, so an exception from it keeps the lines from being
        // committed as well.
        alongside(transaction);
    }
    transaction.commit();
    // Reached only after the commit. If that throws, the flag and the lines are still there for
    // another save() or for unsaved().
    emptied_ = false;
    waiting_.clear();
}

std::vector<std::string> MessageList::waitingParts() const {
    const int width = sharedSchema(kName).field("xx").width;
    std::vector<std::string> parts;
    for (std::string_view rest : waiting_) {
        // The body runs at least once, so that an empty line still gives one empty part and thus a
        // record.
        do {
            const std::string_view part = gbk::cut(rest, width);
            parts.emplace_back(part);
            // If not even one character fits, the rest is dropped, since removing nothing would
            // loop for ever.
            rest.remove_prefix(part.empty() ? rest.size() : part.size());
        } while (!rest.empty());
    }
    return parts;
}

void MessageList::fail(const QString& failure) {
    if (waiting_.empty()) {
        return;
    }
    // Each line of the failure becomes a line of the list.
    for (const QString& line : failure.split('\n')) {
        add(line);
    }
    save();
}

QByteArray MessageList::unsaved() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // restore() reads the flag, the count and the lines in just this order, so the two must change
    // together.
    out << emptied_ << quint64{waiting_.size()};
    for (const std::string& line : waiting_) {
        out << QByteArray::fromStdString(line);
    }
    return bytes;
}

void MessageList::restore(const QByteArray& unsaved, const std::function<void(QStringList&)>& complete) {
    QDataStream in(unsaved);
    bool emptied = false;
    quint64 count = 0;
    in >> emptied >> count;
    std::deque<std::string> lines;
    // Reads into locals and stops at the first failed read, so a count larger than the data does
    // no harm. Bytes that end too early change neither the list nor the store.
    for (QByteArray line; count > 0 && in.status() == QDataStream::Ok; --count) {
        in >> line;
        lines.push_back(line.toStdString());
    }
    if (in.status() == QDataStream::Ok) {
        emptied_ = emptied;
        waiting_ = std::move(lines);
        if (complete) {
            QStringList shown;
            for (const std::string& line : waiting_) {
                shown << gbk::decode(line);
            }
            const qsizetype before = shown.size();
            complete(shown);
            // Only lines added at the end are taken over. Changes that `complete` makes to the
            // earlier ones have no effect.
            for (const QString& line : shown.mid(before)) {
                add(line);
            }
        }
        save();
    }
}

store::Table MessageList::table() {
    save();
    return store_.open(sharedPath(kName));
}

void MessageList::restoreParts(std::vector<std::string> parts) {
    // Makes the next save() replace the stored list instead of appending to it.
    emptied_ = true;
    waiting_.assign(std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
}

QStringList MessageList::lines() {
    const store::Table list = table();
    QStringList lines;
    for (const store::RecordView line : list) {
        lines << line.text("xx");
    }
    return lines;
}

}  // namespace morvel::survey
