// How the driver finds controls, bars and entries.
#pragma once

#include <QList>
#include <QString>

class QAbstractItemView;
class QAction;
class QModelIndex;
class QWidget;

// Finding on the screen what a command names. An exact match goes before a partial one; what is not there,
// or is disabled, is a DriverError.
namespace morvel::test {

QWidget& findControl(QWidget& within, const QString& text);
QAction& findBar(const QList<QAction*>& bars, const QString& prompt);
QModelIndex findEntry(const QAbstractItemView& list, const QString& value);

}  // namespace morvel::test
