#include "progs/exchange/archive.h"

#include <zip.h>

#include <QFile>
#include <tuple>

#include "store/error.h"

namespace morvel::exchange {
namespace {

constexpr zip_int64_t kMostEntries = 200;
constexpr std::size_t kChunkSize = 256 * 1024;
// Tables are mostly blanks; the quickest level packs them well.
constexpr zip_uint32_t kCompression = 1;

Error damaged() {
    return Error("文件不完整、已损坏或不是上报文件");
}

}  // namespace

void Archive::write(const QString& path, const std::vector<Source>& sources) {
    std::unique_ptr<zip, void (*)(zip*)> archive(
        zip_open(QFile::encodeName(path), ZIP_CREATE | ZIP_EXCL, nullptr), zip_discard);
    const auto require = [](bool succeeded) {
        if (!succeeded) {
            throw Error("无法生成上报文件，请检查磁盘空间后再试。");
        }
    };
    require(archive != nullptr);
    for (const Source& source : sources) {
        zip_source_t* data = zip_source_file(archive.get(), QFile::encodeName(source.path), 0, 0);
        require(data != nullptr);
        const zip_int64_t index = zip_file_add(archive.get(), source.name.toUtf8(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
        }
        require(index >= 0 &&
                zip_set_file_compression(archive.get(), index, ZIP_CM_DEFLATE, kCompression) == 0);
    }
    require(zip_close(archive.get()) == 0);
    std::ignore = archive.release();  // closing has freed it
}

Archive::Archive(const QString& path)
    : zip_(zip_open(QFile::encodeName(path), ZIP_RDONLY, nullptr), zip_discard) {
    const zip_int64_t count = zip_ ? zip_get_num_entries(zip_.get(), 0) : -1;
    if (count < 0 || count > kMostEntries) {
        throw damaged();
    }
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t status;
        if (zip_stat_index(zip_.get(), index, 0, &status) != 0) {
            throw damaged();
        }
        entries_.push_back({QString::fromUtf8(status.name), status.size, status.crc, status.index});
    }
}

void Archive::extract(const Entry& entry, QIODevice& target) const {
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip_.get(), entry.index, 0),
                                                                 zip_fclose);
    if (!file) {
        throw damaged();
    }
    std::vector<char> chunk(kChunkSize);
    std::uint64_t left = entry.size;
    while (const zip_int64_t read = zip_fread(file.get(), chunk.data(), chunk.size())) {
        if (read < 0 || static_cast<std::uint64_t>(read) > left) {
            throw damaged();
        }
        if (target.write(chunk.data(), read) != read) {
            throw Error("磁盘空间不足，无法解开上报文件");
        }
        left -= read;
    }
    if (left != 0) {
        throw damaged();
    }
}

}  // namespace morvel::exchange
