/*
 * Opens a table for a check and leaves either the table, if it has an index, or a complaint naming
 * the file that stands in the way.
 */
#include "progs/check/checked_file.h"

namespace morvel::check {

CheckedFile::CheckedFile(survey::Session& session, const survey::TableDef& definition) {
    const QString path = store::Store::displayName(definition.path);
    if (!session.exists(definition)) {
        complaint = path + ".dbf 不存在  无法校验";
    } else if (store::Table opened = session.open(definition); opened.hasIndex()) {
        table = std::move(opened);
    } else {
        complaint = path + ".cdx 无索引 无法校验";
    }
}

}  // namespace morvel::check
