#include "store/store.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>

#include "store/error.h"
#include "store/journal.h"
#include "store/snapshot.h"
#include "store/transaction.h"

namespace morvel::store {
namespace {

const QString kShownRoot = "\\Morvel\\";

// Gives a file that is there in another letter case our spelling. False if there is none; an Error where
// there are several, ours among them or not.
bool respell(const QString& path, const Journal& journal, Listings& listings) {
    const QFileInfo wanted(path);
    const QStringList spellings = listings.matching(wanted.path(), wanted.fileName(), false);
    if (spellings.size() > 1) {
        QStringList shown;
        for (const QString& spelling : spellings) {
            shown << journal.shown(wanted.dir().filePath(spelling));
        }
        throw Error(severalSpellings(journal.shown(path), shown));
    }
    try {
        if (spellings.size() == 1 && spellings.first() != wanted.fileName()) {
            journal.files().rename(wanted.dir().filePath(spellings.first()), path);
        }
    } catch (const FileError& error) {
        throw error.about("改名", journal.shown(path));
    }
    return spellings.size() == 1;
}

// A file copied in from a system that ignores letter case may be called PXJ31.DBF, and its index PXJ31.CDX.
// They are given our spelling.
bool findFile(const QString& path, const Journal& journal, Listings& listings) {
    const bool ours = FileStamp::of(path).has_value();
    if (!respell(path, journal, listings)) {
        return false;
    }
    try {
        if (const QString index = Snapshot::indexPath(path); !ours && !FileStamp::of(index)) {
            respell(index, journal, listings);
        }
    } catch (const Error&) {
        // Without it the table is read all the same.
    }
    return true;
}

// An index is written as a draft beside it and then renamed, and so is a table on another disk than the
// store's own, so a draft is what a run that died left: the journal that might have needed it is done by now.
// It goes only beside its table, and no link below is followed or removed: the file is no one else's then. A
// folder of the root that is a link, as a data/ on another disk, is the root's own, and is looked through.
void removeDrafts(const QString& root, FileSystem& files) {
    QStringList folders{root};
    for (const QFileInfo& linked :
         QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (linked.isSymLink()) {
            folders << linked.filePath();
        }
    }
    for (const QString& folder : folders) {
        QDirIterator entries(folder, {"*.cdx.new", "*.dbf.new"}, QDir::Files | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo draft = entries.nextFileInfo();
            const QString name = draft.fileName();
            const bool named = name.endsWith(".cdx.new") || name.endsWith(".dbf.new");
            const QString table = draft.filePath().chopped(QString(".cdx.new").size()) + ".dbf";
            if (draft.isSymLink() || !named || !QFileInfo(table).isFile()) {
                continue;
            }
            try {
                files.remove(draft.filePath());
            } catch (const Error&) {
                // It only takes up room, and the next one written there replaces it.
            }
        }
    }
}

}  // namespace

Store::Store(const QString& root, StoreOptions options)
    : root_(QDir(root).absolutePath()), options_(std::move(options)) {
    if (!QDir().mkpath(root_)) {
        throw Error(QString("无法建立目录 %1，请检查路径和权限。").arg(kShownRoot));
    }
    try {
        lock_ = std::make_unique<FolderLock>(root_, kShownRoot);
    } catch (const FileError& error) {
        throw error.about(kShownRoot);
    }
    journal_ = std::make_unique<Journal>(root_, *options_.files);
    listings_ = std::make_unique<Listings>();
    removeDrafts(root_, *options_.files);
}

Store::~Store() = default;

bool Store::exists(const QString& name) {
    journal_->finish();
    return findFile(filePath(name), *journal_, *listings_);
}

Table Store::open(const QString& name) {
    return Table(current(canonical(name)));
}

void Store::create(const QString& name, const Schema& schema) {
    Transaction transaction(*this);
    transaction.create(name, schema);
    transaction.commit();
}

void Store::reindex(const QString& name) {
    if (const auto table = current(canonical(name)); !table->schema().key().empty()) {
        try {
            table->reindex();
        } catch (const FileError& error) {
            throw error.about("重新索引", table->schema().label());
        }
    }
}

bool Store::hasDeferredCommit() {
    try {
        journal_->finish();
        return false;
    } catch (const Error&) {
        return true;
    }
}

void Store::leaveNote(const QByteArray& note) {
    try {
        journal_->leaveNote(note);
    } catch (const FileError& error) {
        throw error.about(kShownRoot);
    }
}

const QByteArray& Store::completedNote() const {
    return journal_->completedNote();
}

QString Store::displayName(const QString& name) {
    return kShownRoot + canonical(name).replace('/', '\\');
}

QString Store::filePath(const QString& name) const {
    return root_ + '/' + below(canonical(name));
}

QString Store::below(const QString& name) const {
    return spelledBelow(root_, name + ".dbf", listings_.get());
}

QString Store::canonical(const QString& name) {
    QString path = name.toLower().replace('\\', '/');
    if (path.endsWith(".dbf")) {
        path.chop(4);
    }
    for (const QStringView part : QStringView(path).split('/')) {
        if (part.isEmpty() || part.startsWith('.') || part.endsWith('.') || part.contains(QChar::Null)) {
            throw Error(QString("“%1”不是有效的数据表名称。").arg(name));
        }
    }
    return path;
}

std::shared_ptr<const Snapshot> Store::current(const QString& name) {
    journal_->finish();
    const QString path = filePath(name);
    // Also where the table is known: another spelling of it may have come beside it since.
    findFile(path, *journal_, *listings_);
    Snapshots& known = snapshots_[name];
    // One whose read failed is read afresh, as the disk may have recovered.
    if (!known.current || known.current->stamp() != FileStamp::of(path) || known.current->file().failed()) {
        const auto key = [&](const Schema& schema) {
            return schema.key().empty() && options_.keyOf ? options_.keyOf(name) : schema.keyNames();
        };
        known.current = std::make_shared<Snapshot>(path, displayName(name) + ".dbf", key, options_.files);
        std::erase_if(known.all, [](const auto& snapshot) { return snapshot.expired(); });
        known.all.push_back(known.current);
    }
    known.current->checkIndexFile();
    return known.current;
}

void Store::retire(const QString& name, const std::vector<Patch>& patches) {
    Snapshots& known = snapshots_[name];
    known.current.reset();
    for (const auto& weak : known.all) {
        if (const auto snapshot = weak.lock()) {
            for (const Patch& patch : patches) {
                snapshot->file().freeze(patch.offset, patch.bytes.size() * patch.repeat);
            }
        }
    }
}

}  // namespace morvel::store
