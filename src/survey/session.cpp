#include "survey/session.h"

#include <QDataStream>
#include <QIODevice>
#include <utility>

#include "store/error.h"
#include "store/gbk.h"
#include "store/transaction.h"
#include "survey/first_start.h"
#include "survey/shared_tables.h"

namespace morvel::survey {
namespace {

// A table that another program wrote does not name its key.
QStringList keyOf(const QString& path) {
    if (const TableDef* table = findTable(path)) {
        return table->key();
    }
    for (const SharedTable& shared : sharedTables()) {
        if (sharedPath(shared.name) == path) {
            return shared.schema.keyNames();
        }
    }
    return {};
}

}  // namespace

namespace {

// What a committed run left the start to say, and its report.
const QString& toldPath() {
    static const QString path = sharedPath("xxerr2");
    return path;
}

}  // namespace

Session::Session(const QString& rootFolder, std::shared_ptr<store::FileSystem> files)
    : root_(rootFolder), store_(root_.folder(), {std::move(files), keyOf}) {
    if (isFirstStart(store_)) {
        root_.deliverFiles();
        layOutTables(store_);
    }
    keepLayout(store_);
    root_.makeWorkingFolders();
    // The store holds the root now, so no other run is using the scratch.
    uncleaned_ = root_.removeScratch();
    if (const QByteArray note = store_.completedNote(); !note.isEmpty()) {
        QDataStream in(note);
        QByteArray lines;
        in >> completed_ >> lines;
        try {
            messages_.restore(lines, closeReceiptOfTheLastRelease);
        } catch (const Error& error) {
            completed_ += "\n\n报告未能保存：" + error.message();
        }
    }
    tellCommittedRun();
}

// The last release left a receipt's report for the start without the summary that closes a shown one, as
// "                          ***本次共有[ 3 ]个文件，已全部接收***". It is closed from its lines: a file's
// line begins with its name, a refused file's goes on "->未接收：", and a unit left out is named "没有接收".
void Session::closeReceiptOfTheLastRelease(QStringList& lines) {
    const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                   [](const QString& line) { return !line.trimmed().isEmpty(); });
    if (lines.isEmpty() || !lines.front().contains("[数 据 接 收 报 告]") ||
        (last != lines.rend() && last->trimmed().startsWith("***"))) {
        return;
    }
    int files = 0;
    int refused = 0;
    bool unitsLeftOut = false;
    bool taken = false;  // the file whose line this is, or goes on
    for (const QString& line : lines.mid(1)) {
        if (!line.startsWith(' ') && line.contains("->")) {
            ++files;
            taken = !line.contains("->未接收：");
            refused += taken ? 0 : 1;
        }
        unitsLeftOut = unitsLeftOut || (taken && line.contains("没有接收"));
    }
    QStringList notTaken;
    if (refused > 0) {
        notTaken << QString("[ %1 ]个没有接收").arg(refused);
    }
    if (unitsLeftOut) {
        notTaken << "有的单位没有接收";
    }
    lines << QString() << QString()
          << QString(26, ' ') + "***" + QString("本次共有[ %1 ]个文件，").arg(files) +
                 (notTaken.isEmpty() ? "已全部接收" : "其中" + notTaken.join(u'，')) + "***";
}

// A run killed after its commit, before it reported: the commit kept what it would say, and its report. One
// whose commit this start completed has said so above.
void Session::tellCommittedRun() {
    const store::RecordList kept =
        store_.exists(toldPath()) ? store_.open(toldPath()).stored() : store::RecordList();
    if (kept.empty()) {
        return;
    }
    try {
        if (completed_.isEmpty()) {
            const store::Field& field = kept.front().schema().field("xx");
            completed_ = gbk::decode(gbk::trimmed(kept.front().bytes(field)));
            std::vector<std::string> parts;
            for (std::size_t line = 1; line < kept.size(); ++line) {
                parts.emplace_back(gbk::trimmed(kept[line].bytes(field)));
            }
            messages_.restoreParts(std::move(parts));
        }
        saveReport();
    } catch (const Error& error) {
        completed_ += "\n\n报告未能保存：" + error.message();
    }
}

void Session::lookFor(const TableList& tables) {
    for (const TableDef* table : tables) {
        store_.exists(table->path);
    }
}

void Session::stageForTheStart(store::Transaction& transaction, const QString& told) {
    store::TableEdit& kept = transaction.create(toldPath(), sharedSchema("xxerr2"));
    store::Record record(kept.schema());
    const store::Field& field = kept.schema().field("xx");
    record.setText(field, gbk::cut(told, field.width));
    kept.append(record);
    for (const std::string& part : messages_.waitingParts()) {
        record.setBytes(field, part);
        kept.append(record);
    }
}

void Session::saveReport() {
    if (store_.exists(toldPath()) && !store_.open(toldPath()).empty()) {
        messages_.save(
            [](store::Transaction& transaction) { transaction.create(toldPath(), sharedSchema("xxerr2")); });
    } else {
        messages_.save();
    }
}

void Session::leaveForTheStart(const QString& told) {
    QByteArray note;
    QDataStream out(&note, QIODevice::WriteOnly);
    out << told << messages_.unsaved();
    store_.leaveNote(note);
}

QString Session::schoolYear() {
    const store::Record years = year1().read();
    const auto year = [&years](const QString& field) {
        const QString text = years.text(field).trimmed();
        return text.isEmpty() ? QString(3, u'　') : text;
    };
    return QString("（%1—%2学年初）").arg(year("year1"), year("year2"));
}

Level Session::userLevel() {
    const int level = flag1().text("level1").toInt();
    return level >= 1 && level <= 5 ? static_cast<Level>(level) : Level::School;
}

QString Session::userArea() {
    const Level level = std::min(userLevel(), Level::County);
    if (level == Level::Country) {
        return {};
    }
    return chosenArea(level);
}

QString Session::boundingArea() {
    return chosenArea(boundingLevel(userLevel()));
}

QString Session::chosenArea(Level level) {
    return flag1().text(QString("dist%1").arg(static_cast<int>(level) - 1)).left(significantDigits(level));
}

QString Session::setting(const QString& name, const QString& fallback) {
    const store::RecordList stored = openShared(store_, sharedPath("settings")).find(name);
    return stored.empty() ? fallback : stored.front().text("value");
}

void Session::setSetting(const QString& name, const QString& value) {
    store::Record record(openShared(store_, sharedPath("settings")).schema());
    store::Transaction transaction(store_);
    store::TableEdit& settings = transaction.edit(sharedPath("settings"));
    if (gbk::length(value) > settings.schema().field("value").width) {
        throw Error("内容太长，无法保存：" + value);
    }
    record.setText("name", name);
    record.setText("value", value);
    settings.replace(name, {record});
    transaction.commit();
}

void Session::setBusy(bool busy) {
    if (std::exchange(busy_, busy) != busy && busyListener_) {
        busyListener_(busy);
    }
}

}  // namespace morvel::survey
