// Zip files, through libzip. Entry names are only ever compared, never used as paths.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QIODevice;
struct zip;

namespace morvel::exchange {

class Archive {
public:
    // A file in the archive, as its directory lists it.
    struct Entry {
        QString name;
        std::uint64_t size;    // unpacked
        std::uint64_t packed;  // as it lies in the archive
        std::uint32_t crc32;
        std::uint64_t index;
    };
    // A file to be packed, and its name in the archive.
    struct Source {
        QString name;
        QString path;
    };

    // Packing takes the most of a sending's time: `packed` hears how much of it is done, from 0 to 1.
    static void write(const QString& path, const std::vector<Source>& sources,
                      const std::function<void(double)>& packed = {});

    explicit Archive(const QString& path);

    const std::vector<Entry>& entries() const { return entries_; }

    // Never writes more than the entry's size, and verifies its checksum. `unpacked` hears each piece of a
    // few hundred kilobytes once it is written, and may throw to stop.
    void extract(const Entry& entry, QIODevice& target,
                 const std::function<void(std::string_view)>& unpacked = {}) const;

private:
    std::unique_ptr<zip, void (*)(zip*)> zip_;
    std::vector<Entry> entries_;
};

}  // namespace morvel::exchange
