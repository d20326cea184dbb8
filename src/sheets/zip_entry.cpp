/*
 * Inflates one entry of an archive through QIODevice, counting the bytes as they come out. The
 * count feeds both done() and the two limits, and the first failure sticks: later reads give -1 at
 * once.
 */
#include "sheets/zip_entry.h"

#include <zip.h>

#include <QFileInfo>

namespace morvel::sheets {
namespace {

// What any entry may swell to, however small its archive.
constexpr qint64 kAlwaysAllowed = 16 << 20;

}  // namespace

ZipEntry::ZipEntry(const QString& archive, const QString& name)
    : archive_(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, nullptr), zip_discard),
      file_(nullptr, zip_fclose),
      most_(kAlwaysAllowed + kMostSwelling * QFileInfo(archive).size()) {
    zip_stat_t status;
    if (archive_ && zip_stat(archive_.get(), name.toUtf8().constData(), ZIP_FL_NOCASE, &status) == 0) {
        file_.reset(zip_fopen_index(archive_.get(), status.index, 0));
        size_ = static_cast<qint64>(status.size);
    }
    if (file_) {
        // Unbuffered, so that read_ is not run ahead by QIODevice filling a buffer of its own.
        open(ReadOnly | Unbuffered);
    }
}

double ZipEntry::done() const {
    return read_ < size_ ? static_cast<double>(read_) / static_cast<double>(size_) : 1;
}

qint64 ZipEntry::readData(char* data, qint64 size) {
    if (failed()) {
        return -1;
    }
    const qint64 count = zip_fread(file_.get(), data, size);
    read_ += std::max<qint64>(count, 0);
    // For an archive of 1 MB, most_ is 16 + 200 = 216 MB. As allowed_ never exceeds most_, Swollen
    // must be tested first.
    failure_ = count < 0          ? Failure::Damaged
               : read_ > most_    ? Failure::Swollen
               : read_ > allowed_ ? Failure::OverAllowed
                                  : Failure::None;
    return failed() ? -1 : count;
}

}  // namespace morvel::sheets
