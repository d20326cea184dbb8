// A received file, which is trusted in nothing. Opening it reads only the manifest. Every failure is an Error
// that gives the reason; the caller adds the file's name.
//
//     Package package(path, scratchFolder);
//     for (const Manifest::Entry& entry : package.manifest().tables) {
//         const store::Table rows = package.table(*entry.table);
#pragma once

#include <functional>
#include <map>

#include "progs/exchange/archive.h"
#include "progs/exchange/manifest.h"
#include "store/table.h"

namespace morvel::exchange {

// Faults as a refusal names them: the first few, and how many others there are, "…；另有 19,980 处错误".
QString faultsNamed(const QStringList& faults);

class Package {
public:
    // Tables are unpacked in `scratchFolder`, and leave nothing there.
    Package(const QString& path, const QString& scratchFolder);

    const Manifest& manifest() const { return manifest_; }
    // Of its tables, unpacked.
    std::uint64_t size() const;

    // One of the manifest's tables, as it was sent, and with nothing in it that our table could not hold.
    const store::Table& table(const survey::TableDef& definition);
    // Of its tables, how many bytes are unpacked and read, as `unpackAll` goes.
    using Gone = std::function<void(std::uint64_t)>;

    // Unpacks every table of the manifest, and gives every fault of their fields, in all of them, and every
    // table whose count or checksum is wrong. Their rows can be read, to find the faults of other kinds.
    // `gone` hears every few hundred kilobytes how far it is, of size().
    QStringList unpackAll(const Gone& gone = {});

private:
    const Archive::Entry& entryNamed(const QString& name) const;
    Manifest readManifest() const;
    void checkEntries() const;
    // Adds the faults of its fields, or else a wrong count or checksum, to `faults`; without them, they are
    // an Error.
    store::Table unpack(const Manifest::Entry& entry, QStringList* faults = nullptr,
                        const Gone& gone = {}) const;
    // `unpacked` hears each piece as it is unpacked.
    using Pieces = std::function<void(std::string_view)>;
    store::Table unpackInMemory(const Archive::Entry& packed, const survey::TableDef& definition,
                                const Pieces& unpacked) const;
    store::Table unpackToFile(const Archive::Entry& packed, const survey::TableDef& definition,
                              const Pieces& unpacked) const;

    QString scratchFolder_;
    Archive archive_;
    Manifest manifest_;
    std::map<const survey::TableDef*, store::Table> tables_;
};

}  // namespace morvel::exchange
