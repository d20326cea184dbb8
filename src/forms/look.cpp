/*
 * Sets the look of the whole application in apply(), and lets single widgets vary it through
 * setRole(), which stores a property for the style sheet to select on. The labels with a role are
 * built on plain(), so their text is not read as markup either. Captions and picture names are
 * converted by string replacement alone.
 */
#include "forms/look.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QTableView>

namespace morvel::forms::look {
namespace {

QPalette palette() {
    QPalette colours(kHeader, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(role, kInk);
        // Follows the call for all colour groups, which would otherwise overwrite the disabled
        // colour.
        colours.setColor(QPalette::Disabled, role, kMutedInk);
    }
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::AlternateBase, QColor(0xf8, 0xfa, 0xfc));
    colours.setColor(QPalette::PlaceholderText, kMutedInk);
    colours.setColor(QPalette::Highlight, kAccent);
    colours.setColor(QPalette::HighlightedText, Qt::white);
    return colours;
}

QLabel* label(const QString& text, const char* role) {
    QLabel* label = plain(text);
    setRole(*label, role);
    return label;
}

}  // namespace

void apply(const QString& styleSheet) {
    QFont font;
    font.setFamilies({"Noto Sans CJK SC", "Microsoft YaHei", "WenQuanYi Micro Hei"});
    font.setPixelSize(14);
    QApplication::setStyle("Fusion");
    QApplication::setFont(font);
    QApplication::setPalette(palette());
    qApp->setStyleSheet(styleSheet);
}

QString withAccessKey(const QString& caption) {
    // Literal ampersands are doubled first, or the access mark would be doubled too: "A&B\<Y"
    // becomes "A&&B\<Y", then "A&&B&Y".
    return QString(caption).replace("&", "&&").replace("\\<", "&");
}

QLabel* plain(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* title(const QString& text) {
    return label(text, "title");
}

QLabel* heading(const QString& text) {
    return label(text, "heading");
}

QLabel* hint(const QString& text) {
    QLabel* hint = label(text, "hint");
    hint->setWordWrap(true);
    return hint;
}

void dressList(QTableView& grid) {
    setRole(grid, "list");
    grid.horizontalHeader()->setHighlightSections(false);
    grid.verticalHeader()->hide();
    // Though hidden, this header still sets the height of the rows.
    grid.verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid.setTabKeyNavigation(false);
    grid.setWordWrap(false);
}

void setRole(QWidget& widget, const char* role) {
    widget.setProperty("role", role);
    // Style sheet rules are matched when a widget is polished, so one that already was must go
    // through it again to take the new role.
    if (widget.testAttribute(Qt::WA_WState_Polished)) {
        widget.style()->unpolish(&widget);
        widget.style()->polish(&widget);
    }
}

QString picturePath(const QString& picture) {
    // Keeps what follows the last backslash, up to the first dot: "\Morvel\graphics\cccc.gif"
    // gives ":/graphics/cccc.svg".
    return ":/graphics/" + picture.section('\\', -1).section('.', 0, 0) + ".svg";
}

QIcon icon(const QString& picture) {
    return QIcon(picturePath(picture));
}

}  // namespace morvel::forms::look
