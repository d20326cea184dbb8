// How the forms look: colours, spacing, fonts, labels and pictures.
#pragma once

#include <QColor>
#include <QString>

class QIcon;
class QLabel;
class QTableView;
class QWidget;

// The one palette and type scale. Plain Qt widgets get the look from the style sheet `graphics/morvel.qss`;
// forms set no colours or fonts of their own, and what they paint themselves takes these colours.
namespace morvel::forms::look {

inline constexpr QColor kInk{0x1f, 0x2d, 0x3d};
inline constexpr QColor kMutedInk{0x62, 0x71, 0x83};
inline constexpr QColor kAccent{0x1d, 0x5f, 0xa8};
inline constexpr QColor kAccentTint{0xe3, 0xee, 0xfa};  // the current row
inline constexpr QColor kHeader{0xf1, 0xf5, 0xf9};      // headers and label columns
inline constexpr QColor kLocked{0xdd, 0xe1, 0xe7};      // cells that take no input
inline constexpr QColor kAlert{0xb4, 0x3a, 0x2e};

inline constexpr int kGap = 12;        // between controls
inline constexpr int kRowHeight = 28;  // of a grid

// Dresses the whole application: style, font, palette and the given style sheet.
void apply(const QString& styleSheet);

// A caption as Qt wants it: "确定\\<Y" becomes "确定&Y".
QString withAccessKey(const QString& caption);

// A label whose text is never taken for markup.
QLabel* plain(const QString& text);
// The large label at the top of a form.
QLabel* title(const QString& text);
// A label that opens a group of controls.
QLabel* heading(const QString& text);
// A muted label that wraps.
QLabel* hint(const QString& text);
// Makes a grid a read-only list of rows, one of which is current.
void dressList(QTableView& grid);

// Gives a widget a `role` that the style sheet knows.
void setRole(QWidget& widget, const char* role);

// The built-in file of a picture, from its bare name or a path: "calc2", "\\Morvel\\graphics\\cccc.gif".
QString picturePath(const QString& picture);
QIcon icon(const QString& picture);

}  // namespace morvel::forms::look
