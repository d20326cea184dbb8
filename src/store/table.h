// A table as it was when it was opened: later commits do not show in it and never make it unsafe to read.
// Cheap to open and to copy. A record marked for deletion, by this program or by another, is not one of its
// records.
//
//     const Table table = store.open("data/pz/pzdata/pxj31");
//     const Field& x1 = table.field("x1");
//     for (RecordView row : table) total += row.number(x1);         // stored order
//     for (RecordView row : table.find("110101000001")) show(row);  // one unit, through the index
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/dbase.h"
#include "store/record.h"

namespace morvel::store {

// Told every few thousand records of a long step how many of them are done.
using Tick = std::function<void(std::size_t done, std::size_t total)>;

class RecordList;
class Snapshot;

class Table {
public:
    // Walks the records in stored order, passing over those marked for deletion.
    class Iterator {
    public:
        Iterator(const Schema& schema, const char* at, const char* end)
            : schema_(&schema), at_(at), end_(end), step_(schema.recordSize()) {
            skipDeleted();
        }
        RecordView operator*() const { return {*schema_, at_}; }
        Iterator& operator++() {
            at_ += step_;
            skipDeleted();
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        void skipDeleted() {
            while (at_ != end_ && dbase::isDeleted(at_, *schema_)) {
                at_ += step_;
            }
        }

        const Schema* schema_;
        const char* at_;
        const char* end_;
        int step_;
    };

    // A table outside any store, which is only read. `key` replaces the key that the file may name; the order
    // is worked out in memory when first needed. `label` is what messages call it.
    static Table fromFile(const QString& path, const QStringList& key = {}, const QString& label = {});
    static Table fromBytes(const QByteArray& bytes, const QString& label, const QStringList& key = {});

    explicit Table(std::shared_ptr<const Snapshot> snapshot) : snapshot_(std::move(snapshot)) {}

    const Schema& schema() const;
    const Field& field(const QString& name) const { return schema().field(name); }

    // False if the index file is missing. Order and lookups still work then, at the price of a pass.
    bool hasIndex() const;

    // An Error that names the table and why, where a read of its file has failed, as on a disk that fails:
    // what was read of it may be zeros. The store's own reads tell it; whoever walks its records calls this
    // before acting on them. A commit also refuses after any read that failed unseen.
    void checkRead() const;

    std::size_t size() const;
    bool empty() const { return begin() == end(); }
    std::optional<RecordView> first() const;

    // In stored order.
    Iterator begin() const;
    Iterator end() const;
    RecordList stored() const;

    // In key order, equal keys in stored order. Without a key that is the stored order.
    RecordList ordered() const;
    // The part of ordered() whose first key field is `value`, trailing blanks aside.
    RecordList find(const QString& value) const;
    // The part of ordered() whose key begins with these bytes.
    RecordList withPrefix(std::string_view prefix) const;

private:
    std::shared_ptr<const Snapshot> snapshot_;
};

// Some records of a table, in some order. Keeps the table alive, at four bytes a record.
class RecordList {
public:
    // Walks the list in its order.
    class Iterator {
    public:
        Iterator(const RecordList& list, std::size_t position) : list_(&list), position_(position) {}
        RecordView operator*() const { return (*list_)[position_]; }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const RecordList* list_;
        std::size_t position_;
    };

    RecordList() = default;
    RecordList(std::shared_ptr<const Snapshot> snapshot, std::vector<std::uint32_t> numbers);

    std::size_t size() const { return numbers_.size(); }
    bool empty() const { return numbers_.empty(); }
    // The layout of the table's records, empty or not; null for a list of no table.
    const Schema* schema() const { return schema_; }
    RecordView operator[](std::size_t position) const {
        return {*schema_, records_ + numbers_[position] * recordSize_};
    }
    RecordView front() const { return (*this)[0]; }
    RecordView back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

    // Those that meet the condition, in the same order.
    RecordList where(const std::function<bool(const RecordView&)>& condition) const;

    // As Table::checkRead(); nothing for a list of no table.
    void checkRead() const;

private:
    friend class RecordReader;

    std::shared_ptr<const Snapshot> snapshot_;
    std::vector<std::uint32_t> numbers_;
    const Schema* schema_ = nullptr;
    const char* records_ = nullptr;
    std::size_t recordSize_ = 0;
};

}  // namespace morvel::store
