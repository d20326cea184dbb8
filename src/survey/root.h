// The install root, which users know as "\Morvel\" on drive C:.
//
//   const Root root(Root::usualFolder());
//   root.path("\\MORVEL\\Help\\Excel表头\\");  // <folder>/help/Excel表头
//   root.shown(root.path("上报"));             // "\Morvel\上报"
#pragma once

#include <QString>

namespace morvel::survey {

class Root {
public:
    // The runtime files, which lie in the root and have spare copies in the help folder.
    static constexpr const char* kStyleSheet = "morvel.qss";
    static constexpr const char* kIcon = "graph07.svg";

    // MORVEL_ROOT, by default ~/Morvel.
    static QString usualFolder();

    explicit Root(const QString& folder);

    const QString& folder() const { return folder_; }

    // The real path of a "\Morvel\..." path or of one relative to the root. Each part is matched with what
    // exists in any letter case. An Error for a path that would leave the root.
    QString path(const QString& name) const;

    // The "\Morvel\..." form of a real path; a path outside the root stays as it is.
    QString shown(const QString& realPath) const;

    // Makes those of 接收, 上报, xls, 上年数据 and temp that are missing.
    void makeWorkingFolders() const;

    // Writes the pictures, help and runtime files of a new installation, leaving existing files alone.
    void deliverFiles() const;

private:
    QString folder_;
};

}  // namespace morvel::survey
