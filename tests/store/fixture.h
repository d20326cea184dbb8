// A small school table, and a store in a folder of its own.
#pragma once

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "store/error.h"
#include "store/transaction.h"
#include "support/fails_with.h"
#include "support/files.h"

namespace morvel::store {

using Lines = std::vector<std::string>;

using support::failsWith;
using support::readFile;
using support::writeFile;

inline Schema schoolSchema() {
    return Schema({Field::text("xxdm", 6), Field::text("xxmc", 200), Field::number("x1", 8)}, {"xxdm"});
}

inline Record school(const QString& code, int value) {
    Record record(schoolSchema());
    record.setText("xxdm", code);
    record.setNumber("x1", value);
    return record;
}

// Codes "s00000" and up; 400 of them are too many for the table to be packed at every removal.
inline void appendSchools(TableEdit& table, int count) {
    for (int i = 0; i < count; ++i) {
        table.append(school(QString("s%1").arg(i, 5, 10, QChar('0')), i));
    }
}

// Each record as "code=value".
template <typename Records>
Lines lines(const Records& records) {
    Lines result;
    for (const RecordView record : records) {
        result.push_back((record.text("xxdm") + '=' + record.number("x1").toString()).toStdString());
    }
    return result;
}

// A file system that counts the bytes written, and never syncs: it keeps the ranges that it was asked to
// write back.
class CountingFileSystem : public FileSystem {
public:
    struct Range {
        QString path;
        std::uint64_t offset;
        std::uint64_t size;
    };

    void write(const QString& path, const std::vector<Piece>& pieces) override {
        for (const Piece& piece : pieces) {
            written += piece.bytes.size();
        }
        FileSystem::write(path, pieces);
    }
    void sync(const QStringList&) override {}
    void writeBack(const QString& path, std::uint64_t offset, std::uint64_t size) override {
        writtenBack.push_back({path, offset, size});
    }

    std::size_t written = 0;
    std::vector<Range> writtenBack;
};

class StoreFixture : public testing::Test {
protected:
    StoreFixture() { store.create(name, schoolSchema()); }

    template <typename Change>
    void commit(Change change) {
        Transaction transaction(store);
        change(transaction.edit(name));
        transaction.commit();
    }

    const QString name = "data/pz/pxj2";
    QTemporaryDir folder;
    std::shared_ptr<CountingFileSystem> files = std::make_shared<CountingFileSystem>();
    Store store{folder.path(), {files, [](const QString&) { return QStringList{"xxdm"}; }}};
    const QString tablePath = folder.filePath(name + ".dbf");
    const QString indexPath = folder.filePath(name + ".cdx");
};

}  // namespace morvel::store
