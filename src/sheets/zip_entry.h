// One file of a zip archive, inflated as it is read. The archive is outside input, so an entry that swells
// far beyond the archive's size counts as damaged.
#pragma once

#include <QIODevice>
#include <memory>

struct zip;
struct zip_file;

namespace morvel::sheets {

class ZipEntry : public QIODevice {
public:
    // Not open if the archive is damaged or has no such entry.
    ZipEntry(const QString& archive, const QString& name);

    enum class Failure {
        None,
        Damaged,      // a wrong checksum shows only at the end
        OverAllowed,  // more read than allow() let through
        Swollen,      // far beyond the archive's size
    };

    // Whether reading has failed, and why.
    bool failed() const { return failure_ != Failure::None; }
    Failure failure() const { return failure_; }
    // How many times the archive's size an entry may swell to, past a few megabytes that any may reach. A
    // sheet of figures shrinks some fifteen times, a bomb a thousand times.
    static constexpr qint64 kMostSwelling = 200;
    // The share of the entry that has been read, from 0 to 1.
    double done() const;

    // Makes it a failure to read more than `bytes` before the next call.
    void allow(qint64 bytes) { allowed_ = std::min(read_ + bytes, most_); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<zip, void (*)(zip*)> archive_;
    std::unique_ptr<zip_file, int (*)(zip_file*)> file_;
    qint64 most_;
    qint64 allowed_ = most_;
    qint64 size_ = 0;
    qint64 read_ = 0;
    Failure failure_ = Failure::None;
};

}  // namespace morvel::sheets
