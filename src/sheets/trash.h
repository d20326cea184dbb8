// The desktop's trash, as far as we put our own files into it: a folder with files/ and info/, in which each
// file lies beside a note of where it was and when it went.
//
//     const Trash trash = Trash::taking(workbook);  // before anything is written
//     trash.replace(files, newWorkbook, workbook);
#pragma once

#include <QString>

#include "store/error.h"

namespace morvel::store {
class FileSystem;
}

namespace morvel::sheets {

class Trash {
public:
    // The file could not go into the trash, and nothing has changed.
    class Refusal : public Error {
    public:
        using Error::Error;
    };

    // The trash that can take the file at `path` by a rename: the account's own where the file is on the same
    // volume, else that of the file's volume; where that volume gives the account none, the account's own,
    // which then takes a copy. Makes it where it is missing; an Error that says why where it cannot be had or
    // written.
    static Trash taking(const QString& path);

    // Puts the file at `path` into the trash, under its name or, where that is taken, under a numbered one,
    // and then `fresh` in its place. Where the volume can give a file two names, `path` is never missing;
    // where it cannot, only between two renames. Should `fresh` not take its place, the previous file is
    // given back, or the Error says that it is in the trash.
    void replace(store::FileSystem& files, const QString& fresh, const QString& path) const;

private:
    // A file on its way into the trash: its note, and the file itself.
    struct Entry {
        QString note;
        QString file;
        bool alsoInPlace = false;  // the file has kept its name beside the one in the trash
    };

    Trash(const QString& folder, const QString& top, bool copies = false)
        : folder_(folder), top_(top), copies_(copies) {}

    Entry put(store::FileSystem& files, const QString& path) const;
    // Gives back what put() took, where nothing has taken its place.
    static void takeBack(store::FileSystem& files, const Entry& entry, const QString& path);

    QString freeName(const QString& name) const;

    QString folder_;  // holds files/ and info/
    QString
        top_;  // of the volume whose own trash it is, to which the notes give paths; empty for the account's
    bool copies_ = false;  // the file is on another volume than the trash
};

}  // namespace morvel::sheets
