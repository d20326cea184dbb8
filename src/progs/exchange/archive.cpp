/*
 * Packs files into a new zip archive and reads the entries of an existing one through libzip.
 * Packing first registers a callback source for each file, and the file contents are read only
 * when the archive is closed, which is also when progress is counted. Reading lists the directory
 * once on opening, and extraction then finds an entry by the index noted there. Errors met while
 * opening or unpacking are sorted into a system's refusal to read and a damaged file.
 */
#include "progs/exchange/archive.h"

#include <zip.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <tuple>

#include "store/error.h"
#include "store/file_system.h"

namespace morvel::exchange {
namespace {

// An archive of exactly 200 entries still opens; one of 201 is refused as damaged.
constexpr zip_int64_t kMostEntries = 200;
constexpr std::size_t kChunkSize = 256 * 1024;
// Tables are mostly blanks; the quickest level packs them well.
constexpr zip_uint32_t kCompression = 1;
// The share of the packing between two reports of its progress.
constexpr double kProgressStep = 0.005;

Error damaged() {
    return Error("文件不完整、已损坏或不是上报文件");
}

// A file that the system could not read, as on a stick that was pulled out, is not a damaged one.
Error failure(const zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    // This code comes without a system error number, so ENOENT is supplied here for the reason.
    if (code == ZIP_ER_NOENT) {
        return Error("文件不能读取：" + store::reasonFor(ENOENT));
    }
    const bool unread =
        code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_TELL;
    // Without a system error number there is no reason to show, and the file counts as damaged.
    if (unread && zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
        return Error("文件不能读取：" + store::reasonFor(zip_error_code_system(error)));
    }
    return damaged();
}

// The caller owns the archive returned. The source passes to the archive only if opening succeeds,
// so a failed opening has to free it here.
zip* opened(const QString& path) {
    zip_error_t error;
    zip_error_init(&error);
    zip* archive = nullptr;
    if (zip_source_t* file = zip_source_file_create(QFile::encodeName(path), 0, -1, &error)) {
        archive = zip_open_from_source(file, ZIP_RDONLY, &error);
        if (!archive) {
            zip_source_free(file);
        }
    }
    if (!archive) {
        // Built before the error is finalised, because it reads the codes out of it.
        const Error failed = failure(&error);
        zip_error_fini(&error);
        throw failed;
    }
    zip_error_fini(&error);
    return archive;
}

// How much of the files to be packed has been read, which is how far the packing is.
struct Tally {
    void add(qint64 bytes) {
        read += bytes;
        // With a total of 1000 bytes, 4 bytes read give 0.004 and stay silent; 4 more give 0.008,
        // which passes 0.005 and is told. Files that are all empty count as done, which also
        // avoids dividing by zero.
        const double share = total > 0 ? static_cast<double>(read) / static_cast<double>(total) : 1;
        if (listener && share >= told + kProgressStep) {
            told = share;
            listener(share);
        }
    }

    const std::function<void(double)>& listener;
    qint64 total = 0;
    qint64 read = 0;
    double told = 0;
};

// One file to be packed, as libzip asks for it when the archive is closed.
class Reading {
public:
    // Must be created with new, as the free command deletes it. The tally is shared by all sources
    // of one archive and has to outlive its closing.
    Reading(const QString& path, Tally& tally) : file_(path), tally_(tally) { zip_error_init(&error_); }
    ~Reading() { zip_error_fini(&error_); }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    static zip_int64_t serve(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<Reading*>(state)->answer(data, length, command);
    }

private:
    // Follows libzip's protocol for sources: a negative answer means failure, and libzip then
    // fetches the details with the error command.
    zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                return file_.open(QIODevice::ReadOnly) ? 0 : fail(ZIP_ER_OPEN);
            case ZIP_SOURCE_READ: {
                const qint64 read = file_.read(static_cast<char*>(data), static_cast<qint64>(length));
                if (read < 0) {
                    return fail(ZIP_ER_READ);
                }
                tally_.add(read);
                // Zero tells libzip that the file has ended.
                return read;
            }
            case ZIP_SOURCE_CLOSE:
                file_.close();
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* status = static_cast<zip_stat_t*>(data);
                const QFileInfo info(file_.fileName());
                if (!info.exists()) {
                    return fail(ZIP_ER_READ);
                }
                zip_stat_init(status);
                status->size = static_cast<zip_uint64_t>(info.size());
                status->mtime = info.lastModified().toSecsSinceEpoch();
                // Only the fields marked valid here are taken over by libzip.
                status->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_FREE:
                // The object is gone after this, so nothing may touch a member on the way out.
                delete this;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                return fail(ZIP_ER_OPNOTSUPP);
        }
    }

    zip_int64_t fail(int code) {
        zip_error_set(&error_, code, 0);
        return -1;
    }

    QFile file_;
    Tally& tally_;
    zip_error_t error_;
};

}  // namespace

void Archive::write(const QString& path, const std::vector<Source>& sources,
                    const std::function<void(double)>& packed) {
    std::unique_ptr<zip, void (*)(zip*)> archive(
        zip_open(QFile::encodeName(path), ZIP_CREATE | ZIP_EXCL, nullptr), zip_discard);
    const auto require = [](bool succeeded) {
        if (!succeeded) {
            throw Error("无法生成上报文件，请检查磁盘空间后再试。");
        }
    };
    require(archive != nullptr);
    Tally tally{packed};
    // The sizes are summed before any packing, since each share told is measured against the
    // whole.
    for (const Source& source : sources) {
        tally.total += QFileInfo(source.path).size();
    }
    for (const Source& source : sources) {
        auto* reading = new Reading(source.path, tally);
        zip_source_t* data = zip_source_function(archive.get(), &Reading::serve, reading);
        // Without a source, no free command will ever come, so the reading is deleted by hand
        // before the check throws.
        if (data == nullptr) {
            delete reading;
        }
        require(data != nullptr);
        const zip_int64_t index = zip_file_add(archive.get(), source.name.toUtf8(), data, ZIP_FL_ENC_UTF_8);
        // The archive takes the source over only when adding succeeds. Freeing it here also
        // deletes the reading, through the free command.
        if (index < 0) {
            zip_source_free(data);
        }
        require(index >= 0 &&
                zip_set_file_compression(archive.get(), index, ZIP_CM_DEFLATE, kCompression) == 0);
    }
    // Reads and packs every file.
    require(zip_close(archive.get()) == 0);
    // A failed close leaves the archive allocated, so it is released only after the check; until
    // then the deleter discards it.
    std::ignore = archive.release();  // closing has freed it
}

Archive::Archive(const QString& path) : zip_(opened(path), zip_discard) {
    const zip_int64_t count = zip_get_num_entries(zip_.get(), 0);
    if (count < 0 || count > kMostEntries) {
        throw damaged();
    }
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t status;
        if (zip_stat_index(zip_.get(), index, 0, &status) != 0) {
            throw damaged();
        }
        // The name is copied, as the status points into memory of the archive.
        entries_.push_back(
            {QString::fromUtf8(status.name), status.size, status.comp_size, status.crc, status.index});
    }
}

// The entry must come from this archive, because only its index finds the data. What was written
// before a failure stays in the target.
void Archive::extract(const Entry& entry, QIODevice& target,
                      const std::function<void(std::string_view)>& unpacked) const {
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip_.get(), entry.index, 0),
                                                                 zip_fclose);
    if (!file) {
        throw failure(zip_get_error(zip_.get()));
    }
    std::vector<char> chunk(kChunkSize);
    std::uint64_t left = entry.size;
    // Reading goes on until zero even when nothing is left to expect: that last read lets libzip
    // compare the checksum and brings surplus data to light.
    while (const zip_int64_t read = zip_fread(file.get(), chunk.data(), chunk.size())) {
        if (read < 0) {
            throw failure(zip_file_get_error(file.get()));
        }
        // Nothing beyond what it declared is written: the package would make the disk full.
        if (static_cast<std::uint64_t>(read) > left) {
            throw Error(QString("包内的 %1 解开后比它所记的大小大，文件已损坏或被改动过").arg(entry.name));
        }
        if (target.write(chunk.data(), read) != read) {
            throw Error("磁盘空间不足，无法解开上报文件");
        }
        left -= read;
        if (unpacked) {
            unpacked(std::string_view(chunk.data(), static_cast<std::size_t>(read)));
        }
    }
    // An entry declared as 10 bytes that unpacks to 8 ends the loop with 2 left.
    if (left != 0) {
        throw damaged();
    }
}

}  // namespace morvel::exchange
