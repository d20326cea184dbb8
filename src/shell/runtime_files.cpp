/*
 * Puts the style sheet and the icon in place and applies them. takeRuntimeFiles() looks for the
 * style sheet before it restores anything, since afterwards the gap would no longer show, and
 * checks both files again to report what could not be restored.
 */
#include "shell/runtime_files.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include "forms/desk.h"
#include "forms/look.h"
#include "survey/session.h"

namespace morvel::shell {

using survey::Root;

void restoreRuntimeFiles(forms::Desk& desk) {
    const Root& root = desk.session().root();
    for (const QString name : {Root::kStyleSheet, Root::kIcon}) {
        if (!QFile::exists(root.path(name))) {
            // A failed copy is ignored here; takeRuntimeFiles() notices it by the file that is
            // still absent.
            QFile::copy(root.path("help/" + name), root.path(name));
        }
    }
}

void takeRuntimeFiles(forms::Desk& desk) {
    const Root& root = desk.session().root();
    if (!QFile::exists(root.path(Root::kStyleSheet))) {
        desk.warn("请将 Morvel系统 装入盘的根目录下，请不要改变安装目录！否则无法正常运行！");
    }
    if (const QString completed = desk.session().completedAtStart(); !completed.isEmpty()) {
        desk.inform(completed);
    }
    for (const QString& folder : desk.session().uncleanedFolders()) {
        desk.warn(QString("目录 %1 是指向 \\Morvel\\ 之外的链接，系统没有清理其中的临时文件。").arg(folder));
    }
    restoreRuntimeFiles(desk);
    for (const QString name : {Root::kStyleSheet, Root::kIcon}) {
        if (!QFile::exists(root.path(name))) {
            desk.warn(QString("缺少文件 \\Morvel\\%1，也无法从 \\Morvel\\help 中复制。系统将使用内置的外观。")
                          .arg(name));
        }
    }

    if (QFile file(root.path(Root::kStyleSheet)); file.open(QIODevice::ReadOnly)) {
        // Setting a style sheet restyles the widgets, so an unchanged one is not set again.
        if (const QString styleSheet = file.readAll(); styleSheet != qApp->styleSheet()) {
            qApp->setStyleSheet(styleSheet);
        }
    }
    const QString icon = root.path(Root::kIcon);
    QApplication::setWindowIcon(QFile::exists(icon) ? QIcon(icon) : forms::look::icon("graph07"));
}

}  // namespace morvel::shell
