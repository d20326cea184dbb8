// Every table definition of every kind, loaded from data/ and found by code. definitions.h holds the one
// library that the program loads, and the ways to find in it.
//
//   const TableLibrary library;
//   const TableDef* pupils = library.byCode.value("pxj31");
#pragma once

#include <QHash>
#include <QStringList>
#include <deque>

#include "survey/definitions.h"

namespace morvel::survey {

class TableReader;

class TableLibrary {
public:
    TableLibrary();

    std::deque<TableDef> tables;
    QHash<QString, const TableDef*> byCode;

private:
    const TableDef& add(TableDef table);
    // The tables of a family form a ring, whose ends lead to each other's chooser.
    TableList addChain(TableReader& reader, const Kind& kind, Family family, const QStringList& numbers);
    void addKind(TableReader& reader, const Kind& kind);
};

}  // namespace morvel::survey
