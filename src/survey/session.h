// One run of the program on one install root: everything that outlives a form. Opening it locks the root, and
// lays it out if it is new.
//
//   Session session(Root::usualFolder());
//   const store::Table pupils = session.open(table("pxj31"));
//   const QString school = session.xxflag1().text("xxdm");
#pragma once

#include <functional>
#include <memory>

#include "store/store.h"
#include "store/transaction.h"
#include "survey/area_code.h"
#include "survey/catalogue.h"
#include "survey/definitions.h"
#include "survey/message_list.h"
#include "survey/progress.h"
#include "survey/root.h"
#include "survey/shared_record.h"

namespace morvel::survey {

class Session {
public:
    // Tests pass store::FileSystem::unsynced().
    explicit Session(const QString& rootFolder,
                     std::shared_ptr<store::FileSystem> files = std::make_shared<store::FileSystem>());

    const Root& root() const { return root_; }
    // The working folders whose scratch the start left, since they lead out of the root.
    const QStringList& uncleanedFolders() const { return uncleaned_; }
    // What a run whose commit waited for this start left it to say, now that it is carried out; empty if
    // there was none.
    const QString& completedAtStart() const { return completed_; }
    // Where the last commit waits for the next start: leaves that start `told` to say, and the lines that the
    // message list could not save, for it to save.
    void leaveForTheStart(const QString& told);
    // Where a commit is followed by a report that a kill could lose: leaves the next start `told` to say,
    // with the commit, until it is forgotten once the run has come to its end. The report goes into the
    // message list by the same commit.
    void stageForTheStart(store::Transaction& transaction, const QString& told);
    // Saves the message list, and forgets by the same commit what a commit left the next start to say: a kill
    // leaves either the whole report or the start that says it and saves it.
    void saveReport();
    store::Store& store() { return store_; }

    bool exists(const TableDef& table) { return store_.exists(table.path); }
    // Looks for the tables as every read of them does, so that where one of them, or a folder of it, has
    // several spellings that differ only in case, the box that names them comes before the road that reads
    // them shows or reports a row: never a line among its findings, nor a form of one of them.
    void lookFor(const TableList& tables);
    store::Table open(const TableDef& table) { return store_.open(table.path); }
    Catalogue catalogue() { return Catalogue(store_); }

    SharedRecord flag1() { return {store_, "flag1"}; }      // the choices of the start and level forms
    SharedRecord xxflag1() { return {store_, "xxflag1"}; }  // the current school and unit
    SharedRecord xxflag2() { return {store_, "xxflag2"}; }  // the unit picker's choice
    SharedRecord xxdm1() { return {store_, "xxdm1"}; }      // the unit handed over for a check or deletion
    SharedRecord year1() { return {store_, "year1"}; }      // the survey year

    // The survey year as prints and headed workbooks state it, "（2005—2006学年初）"; blanks stand for a year
    // not yet set.
    QString schoolYear();

    // flag1.level1; a school's until one is chosen.
    Level userLevel();

    // The digits that the codes of the user's area begin with, from the level form's choices: none for the
    // country, two for a province, four for a district, six below that. Empty while nothing is chosen.
    QString userArea();

    // The digits that a code which the user types or sends must begin with: the level form's choice at the
    // boundingLevel, two, four or six of them.
    QString boundingArea();

    // Choices that are kept between runs, such as the printer, under names of up to 30 bytes.
    QString setting(const QString& name, const QString& fallback = {});
    void setSetting(const QString& name, const QString& value);

    MessageList& messages() { return messages_; }
    Progress& progress() { return progress_; }

    // The busy flag j1: set while an operation or one of its forms keeps the menu bar from starting another.
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    void onBusyChanged(std::function<void(bool)> listener) { busyListener_ = std::move(listener); }

private:
    static void closeReceiptOfTheLastRelease(QStringList& lines);
    void tellCommittedRun();
    // The level form's choice at `level`, a province or below, cut to that level's digits.
    QString chosenArea(Level level);

    Root root_;
    store::Store store_;
    QStringList uncleaned_;
    QString completed_;
    MessageList messages_{store_};
    Progress progress_;
    bool busy_ = true;
    std::function<void(bool)> busyListener_;
};

}  // namespace morvel::survey
