// The view of an exchange folder.
#pragma once

#include "forms/form.h"
#include "progs/exchange/receiving.h"

namespace morvel::forms {

class ListGrid;

// Lists the files of an exchange folder, and shows the tables in a package, or a loose table, for reading.
class FolderView : public Form {
public:
    FolderView(Desk& desk, const QString& caption, const QString& folder);

    void opened() override;

private:
    void addFile(const exchange::PackageFile& file);
    void view();
    void viewPackage(const QString& path);
    void viewTable(const QString& path);

    QStringList paths_;
    ListGrid* grid_;
};

}  // namespace morvel::forms
