// How each of the thirteen registers is edited: its columns, pick lists, tests and texts, loaded once from
// data/<kind folder>/registers/ (see docs/registers.md).
//
//   const RegisterDef& schools = registerDef(table("pxj11"));
//   for (const RegisterColumn& column : schools.columns) {
//       qDebug() << column.header << column.items;
//   }
#pragma once

#include <QMap>
#include <QStringList>
#include <vector>

#include "survey/table_def.h"

namespace morvel::survey {

struct RegisterColumn {
    QString field;
    QString header;
    QString chooserHeader;
    int width = 0;  // of the field, in GBK bytes

    QStringList items;  // each begins with its code
    int codeLength = 1;
    QStringList accepted;
    bool acceptsAny = false;  // every code that fits its places passes
    QString fixedCode;
    QString defaultCode;
    QString unlessColumn;
    QStringList unlessCodes;

    int least = 0;
    bool phone = false;
    bool digits = false;  // holds digits or a code, though no list
    bool trimmed = false;

    QString emptyMessage;
    QString invalidMessage;
    QString emptyOnPrintMessage;

    bool isList() const { return !items.isEmpty(); }
    // Whether full-width figures typed into it are ASCII ones.
    bool takesFigures() const { return isList() || phone || digits; }
    QString codeOf(const QString& text) const;
};

struct RegisterDef {
    const TableDef* table = nullptr;
    QString caption;
    QString question;
    QString preparer;
    QString layout;
    QString calculatorTip;
    QString saveTip;
    bool notesDeletion = true;
    bool gridMenu = true;     // a right click on the grid shows the edit menu
    bool recordMark = false;  // the editor's grid marks its record at the left
    bool listsAfterNew =
        false;  // once a new unit is saved, the editor lists every record until it is reopened

    QStringList chooserBlanks;
    bool chooserPurges = true;
    bool chooserPlain = false;  // the chooser's grid has plain cells, no lists, and no edit menu
    // The lists of the chooser's grid open, though what they give is kept nowhere.
    bool chooserOpenLists = false;
    int chooserNameWidth = 180;

    std::vector<RegisterColumn> columns;  // the name comes first
    QMap<QString, QStringList> composed;  // a field, and the columns whose codes it joins

    // Whether statistical tables copy from this register, so that a change has to be pushed into them.
    bool hasTables() const { return table->family != Family::Other; }
    int positionOf(const QString& field) const;
};

const std::vector<RegisterDef>& allRegisters();
const RegisterDef& registerDef(const TableDef& table);

}  // namespace morvel::survey
