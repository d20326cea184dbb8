#include "sheets/zip_entry.h"

#include <zip.h>

#include <QFileInfo>

namespace morvel::sheets {
namespace {

// A sheet of figures shrinks some fifteen times, a bomb a thousand times.
constexpr qint64 kMostSwelling = 200;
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
        open(ReadOnly | Unbuffered);
    }
}

double ZipEntry::done() const {
    return read_ < size_ ? static_cast<double>(read_) / static_cast<double>(size_) : 1;
}

qint64 ZipEntry::readData(char* data, qint64 size) {
    const qint64 count = failed_ ? -1 : zip_fread(file_.get(), data, size);
    read_ += count;
    failed_ = count < 0 || read_ > allowed_;
    return failed_ ? -1 : count;
}

}  // namespace morvel::sheets
