// The desktop's trash, as far as we put our own files into it: a folder with files/ and info/, in which each
// file lies beside a note of where it was and when it went.
//
//     const Trash trash = Trash::taking(workbook);  // before anything is written
//     trash.take(files, keptCopy, workbook);
#pragma once

#include <QString>

namespace morvel::store {
class FileSystem;
}

namespace morvel::sheets {

class Trash {
public:
    // The trash that can take the file at `path` by a rename: the account's own where the file is on the same
    // volume, else that of the file's volume. Makes it where it is missing; an Error that says why where it
    // cannot be had.
    static Trash taking(const QString& path);

    // Moves `file` into the trash as the file that lay at `original`, under its name or, where that is taken,
    // under a numbered one.
    void take(store::FileSystem& files, const QString& file, const QString& original) const;

private:
    Trash(const QString& folder, const QString& top) : folder_(folder), top_(top) {}

    QString freeName(const QString& name) const;

    QString folder_;  // holds files/ and info/
    QString
        top_;  // of the volume whose own trash it is, to which the notes give paths; empty for the account's
};

}  // namespace morvel::sheets
