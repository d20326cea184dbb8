// The install root, which users know as "\Morvel\" on drive C:.
//
//   const Root root(Root::usualFolder());
//   root.path("\\MORVEL\\Help\\Excel表头\\");  // <folder>/help/Excel表头
//   root.shown(root.path("上报"));             // "\Morvel\上报"
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace morvel::survey {

// What this program's scratch files and folders begin with, in temp and beside the workbooks in xls.
inline constexpr char kScratchPrefix[] = "~scratch-";

// The absolute path that the system spells as `bytes`, such as a variable of the environment gives it. Where
// this program could not spell it back the same, an Error that says so of `what` ("数据目录"), naming it as
// GBK spells it: bytes in another encoding than the system's, as GBK from a Windows PC, whose text would name
// another folder, which a first start would lay out anew.
QString spelledPath(const QByteArray& bytes, const QString& what);
// What is said of such a path, shown as `shown`.
QString unspellable(const QString& shown, const QString& what);

class Root {
public:
    // The runtime files, which lie in the root and have spare copies in the help folder.
    static constexpr const char* kStyleSheet = "morvel.qss";
    static constexpr const char* kIcon = "graph07.svg";

    // MORVEL_ROOT, by default ~/Morvel; an Error where its name cannot be spelled back.
    static QString usualFolder();

    explicit Root(const QString& folder);

    const QString& folder() const { return folder_; }

    // The real path of a "\Morvel\..." path or of one relative to the root. Each part is matched with what
    // exists in any letter case. An Error for a path that would leave the root.
    QString path(const QString& name) const;

    // The "\Morvel\..." form of a real path; a path outside the root stays as it is.
    QString shown(const QString& realPath) const;

    // A message with the "\Morvel\..." form of each real path in it, such as the store gives of a file that
    // it cannot write.
    QString shownIn(const QString& message) const;

    // Makes those of 接收, 上报, xls, 上年数据 and temp that are missing.
    void makeWorkingFolders() const;

    // A template for a QTemporaryDir or QTemporaryFile in temp, such as "<temp>/~scratch-sendXXXXXX": one
    // run's scratch, which the run removes on every way out but a kill, and the next start after a kill.
    QString scratch(const QString& purpose) const;
    // A template for the QTemporaryDir in which a workbook is written before it takes its place at
    // `workbook`, such as "<xls>/~scratch-writingXXXXXX": beside it, so that the last step is a rename.
    static QString workbookScratch(const QString& workbook);
    // Removes what earlier runs left for themselves alone in temp and in xls: the entries that bear the
    // scratch mark, are no link and give others no rights. Everything else stays, and so does all of a temp
    // or xls that leads out of the root. Only the program that holds the root may call it. Gives those
    // folders that it did not enter, as "\Morvel\temp".
    QStringList removeScratch() const;

    // Writes the pictures, help and runtime files of a new installation, leaving existing files alone.
    void deliverFiles() const;

private:
    QString folder_;
};

}  // namespace morvel::survey
