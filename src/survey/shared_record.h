// A one-record table such as flag1. Reads and writes go to the file at once.
//
//   session.xxdm1().set({{"chkxxdm", code}, {"chkform", "pxj2b"}});
//   const QString level = session.flag1().text("level1");
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "store/store.h"

namespace morvel::survey {

class SharedRecord {
public:
    using Values = std::vector<std::pair<QString, QString>>;

    SharedRecord(store::Store& store, const QString& name);

    store::Record read() const;
    QString text(const QString& field) const { return read().text(field); }
    bool logical(const QString& field) const { return read().logical(field); }

    void set(const QString& field, const QString& value) { set({{field, value}}); }
    void set(const Values& values);
    void setLogical(const QString& field, bool value);

private:
    void change(const std::function<void(store::Record&)>& edit);

    store::Store& store_;
    QString path_;
};

}  // namespace morvel::survey
