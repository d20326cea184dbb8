/*
 * Settles on one real path for the place to send to or receive from. A click in PlaceOptions
 * either goes back to the install root's folder or calls driveA(), which finds a folder and checks
 * it. The result is in path_ before the callback runs, so the callback already reads the new
 * place.
 */
#include "forms/exchange/place.h"

#include <QApplication>
#include <QDir>

#include "forms/desk.h"
#include "forms/folder_picker.h"
#include "store/error.h"
#include "store/gbk.h"
#include "survey/session.h"

namespace morvel::forms {

std::optional<QString> driveA(Desk& desk) {
    const QByteArray chosen = qgetenv("MORVEL_DRIVE_A");
    QString folder;
    if (!chosen.isEmpty()) {
        try {
            folder = survey::spelledPath(chosen, "A盘");
        } catch (const Error& error) {
            desk.inform(error.message());
            return std::nullopt;
        }
    } else {
        folder = pickFolder(QApplication::activeWindow(), "请选择作为A盘的文件夹", "作为A盘的文件夹：",
                            desk.session().setting("driveA", QDir::homePath()));
        if (folder.isEmpty()) {
            return std::nullopt;
        }
        // The picker gives U+FFFD for the bytes of a name in another encoding, and no folder answers to that.
        if (!QFileInfo::exists(folder) && folder.contains(QChar::ReplacementCharacter)) {
            desk.inform(survey::unspellable(folder, "A盘"));
            return std::nullopt;
        }
        // A folder whose name GBK cannot hold still serves this time, but the setting keeps its
        // earlier value.
        if (gbk::canEncode(folder)) {
            desk.session().setSetting("driveA", gbk::cut(folder, 254));
        }
    }
    if (!QFileInfo(folder).isDir()) {
        desk.inform(QString("A盘（%1）没有准备好，请插入后再试。").arg(folder));
        return std::nullopt;
    }
    return folder;
}

PlaceOptions::PlaceOptions(Desk& desk, const QString& folder, std::function<void()> changed)
    : OptionGroup({QString("\\Morvel\\%1 文件夹").arg(folder), "A盘"}, 2),
      path_(desk.session().root().path(folder)) {
    choose(0);
    // `own` keeps the folder under the root, since path_ is overwritten by drive A:. Where
    // driveA() gives nothing, the first option and that folder are taken again, and `changed` runs
    // all the same.
    onClick([this, &desk, own = path_, changed = std::move(changed)] {
        desk.guard([&] {
            const std::optional<QString> drive = chosen() == 1 ? driveA(desk) : std::nullopt;
            choose(drive ? 1 : 0);
            path_ = drive.value_or(own);
            changed();
        });
    });
}

}  // namespace morvel::forms
