#include "progs/exchange/receiving.h"

#include <malloc.h>

#include <QDir>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "progs/exchange/assessment.h"
#include "store/error.h"
#include "store/gbk.h"
#include "store/store.h"
#include "survey/definitions.h"

namespace morvel::exchange {
namespace {

using survey::Family;

constexpr int kNameWidth = 80;
constexpr int kLineWidth = 254;
// Where a line of the report goes on in a further one.
constexpr int kGoesOnIndent = 4;

QString caution(const Manifest& manifest) {
    if (manifest.family() == Family::Comprehensive) {
        return "综表将作为该单位的县（乡）基表，勿与其下级的数据重复";
    }
    return manifest.family() == Family::Transcription ? "将取代本单位现有的过录表" : "";
}

// A message of the store or of a package as a report line or the list shows it: paths in the \Morvel\ form,
// no control character, on one line.
QString shownReadably(const survey::Root& root, const QString& message) {
    return readable(root.shownIn(message)).simplified();
}

// Packages are unpacked side by side, each by one thread; more than this gain little beside the disk.
constexpr unsigned kMostUnpackingThreads = 8;
// While a package is unpacked, how often the progress is reported, so that the window paints.
constexpr std::chrono::milliseconds kReportEvery(250);

// Of the files `0` to `files - 1`, makes the delivery of each on this thread by `open(i)`, which gives none
// for a file that cannot be taken, and unpacks and lightens it on one of `threads` threads beside this one, a
// few files ahead of the one that this thread waits for, so that a folder of many holds few open. This
// thread calls `report(i)` as it comes to the ith file, in their order, and again while it waits for it,
// then `settle(i, refusal)`, where the refusal is the Error of a package that was unpacked. Any other
// failure goes on from here once every thread has stopped.
void unpackAll(std::size_t files, const Recodings& recodings, std::size_t threads,
               const std::function<Delivery*(std::size_t)>& open,
               const std::function<void(std::size_t)>& report,
               const std::function<void(std::size_t, const std::optional<QString>&)>& settle) {
    struct Outcome {
        bool done = false;
        std::optional<QString> refusal;
        std::exception_ptr failure;
    };
    std::vector<Outcome> outcomes(files);
    std::deque<std::pair<std::size_t, Delivery*>> waiting;  // made, and not yet taken by a thread
    bool closing = false;
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable finished;
    const auto work = [&] {
        std::unique_lock lock(mutex);
        while (true) {
            queued.wait(lock, [&] { return closing || !waiting.empty(); });
            if (closing) {
                return;
            }
            const auto [file, delivery] = waiting.front();
            waiting.pop_front();
            lock.unlock();
            Outcome outcome{true};
            try {
                delivery->unpack(recodings);
                delivery->lighten();
            } catch (const Error& error) {
                outcome.refusal = error.message();
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            lock.lock();
            outcomes[file] = std::move(outcome);
            finished.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    // Whatever way this goes out, the threads take no further package, and are joined.
    struct Stop {
        ~Stop() {
            {
                const std::lock_guard lock(mutex);
                closing = true;
            }
            queued.notify_all();
            workers.clear();
        }
        std::mutex& mutex;
        bool& closing;
        std::condition_variable& queued;
        std::vector<std::jthread>& workers;
    } stop{mutex, closing, queued, workers};
    for (std::size_t i = 0; i < std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(files, 1)); ++i) {
        workers.emplace_back(work);
    }
    const std::size_t ahead = 2 * workers.size();
    std::size_t opened = 0;
    for (std::size_t file = 0; file < files; ++file) {
        for (; opened < std::min(files, file + 1 + ahead); ++opened) {
            Delivery* delivery = open(opened);
            const std::lock_guard lock(mutex);
            if (delivery) {
                waiting.emplace_back(opened, delivery);
                queued.notify_one();
            } else {
                outcomes[opened].done = true;
            }
        }
        report(file);
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, kReportEvery, [&] { return outcomes[file].done; })) {
            lock.unlock();
            report(file);
            lock.lock();
        }
        Outcome outcome = std::move(outcomes[file]);
        lock.unlock();
        if (outcome.failure) {
            std::rethrow_exception(outcome.failure);
        }
        settle(file, outcome.refusal);
    }
}

}  // namespace

QStringList reportLines(const QString& text) {
    QStringList lines;
    // A code, a table's or a file's name.
    const auto isWord = [&](qsizetype at) {
        const char16_t c = text[at].unicode();
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    qsizetype from = 0;  // where the line begins in the text
    int lead = 0;        // the width of its indent
    while (true) {
        int width = lead;
        qsizetype blank = -1;  // the last blank within the width, or just past it
        qsizetype part = -1;   // the last place to part it within the width that parts no word
        qsizetype at = from;
        for (; at < text.size(); ++at) {
            if (text[at] == u' ') {
                blank = at;
            }
            if (at > from && !(isWord(at) && isWord(at - 1)) && !text[at].isLowSurrogate()) {
                part = at;
            }
            width += text[at].unicode() < 0x80 ? 1 : 2;
            if (width > kLineWidth) {
                break;
            }
        }
        if (at == text.size()) {
            lines << QString(lead, ' ') + text.mid(from);
            return lines;
        }
        const qsizetype end = blank > from ? blank : part > from ? part : at;
        lines << QString(lead, ' ') + text.mid(from, end - from);
        from = end;
        while (from < text.size() && text[from] == u' ') {
            ++from;
        }
        lead = kGoesOnIndent;
        if (from == text.size()) {
            return lines;
        }
    }
}

namespace {

// A single-table bar takes its table alone out of a package of many.
QString contentsTaken(const Manifest& manifest, const Intake& intake) {
    return intake.only ? intake.only->caption.simplified() : manifest.contents();
}

// How our own registers name a unit of the kind: an area by the supervisors' or the units', a school by the
// schools'; empty where they lack it.
QString registeredName(survey::Session& session, const survey::Kind& kind, const QString& code) {
    const std::vector<const survey::TableDef*> registers =
        survey::isSchoolCode(code)
            ? std::vector{&survey::registerOf(kind, Family::School)}
            : std::vector{&survey::supervisorRegister(), &survey::registerOf(kind, Family::County)};
    for (const survey::TableDef* each : registers) {
        const store::RecordList found =
            session.exists(*each) ? session.open(*each).find(code) : store::RecordList();
        if (const QString name = found.empty() ? QString() : readable(found.front().text(each->nameField()));
            !name.simplified().isEmpty()) {
            return name.simplified();
        }
    }
    return {};
}

// An area that sends is named as our own registers name it; a school, or an area that they lack, by the name
// that its package gives.
QString senderName(survey::Session& session, const Manifest& manifest) {
    if (!survey::isSchoolCode(manifest.sender)) {
        if (const QString name = registeredName(session, manifest.kind(), manifest.sender); !name.isEmpty()) {
            return name;
        }
    }
    return manifest.senderName;
}

}  // namespace

QStringList notesOf(survey::Session& session, const Manifest& manifest, const Judgement& judgement,
                    const Intake& intake) {
    QStringList notes;
    // Where its sender no longer holds them, another sender's rows stand again.
    for (const auto& [source, units] : judgement.restored) {
        const QString code = source.chopped(4);
        const QString name = registeredName(session, manifest.kind(), code);
        notes << QString("这次没有报的 %1 个单位按 %2 的文件恢复：%3")
                     .arg(units.size())
                     .arg(name.isEmpty() ? code : QString("%1(%2)").arg(name, code), codesOf(units));
    }
    for (const auto& [package, units] : judgement.lost) {
        const QString code = package.first.chopped(4);
        const QString name = registeredName(session, manifest.kind(), code);
        notes << QString(
                     "其中 %1 个单位原有的数据是本系统以前的版本接收的，没有保存其文件，无法恢复：%2，"
                     "这些单位没有删除，请重新接收 %3%4制作的上报文件")
                     .arg(units.size())
                     .arg(codesOf(units), name.isEmpty() ? code : QString("%1(%2)").arg(name, code),
                          package.second.isValid() ? QString(" %1 ").arg(madeShown(package.second)) : " ");
    }
    if (!judgement.kept.empty()) {
        notes << QString("这次没有报的 %1 个单位由其他单位报送，未删除：%2")
                     .arg(judgement.kept.size())
                     .arg(codesOf(judgement.kept));
    }
    if (!judgement.dataless.empty()) {
        notes << QString("这次没有报的 %1 个单位已登记但没有数据，未删除：%2")
                     .arg(judgement.dataless.size())
                     .arg(codesOf(judgement.dataless));
    }
    if (!judgement.refreshed.empty()) {
        notes << QString("这次没有报的 %1 个单位已接收过比本文件新的数据，未删除：%2")
                     .arg(judgement.refreshed.size())
                     .arg(codesOf(judgement.refreshed));
    }
    for (const QString& note : {partNote(judgement), outsideNote(manifest, *judgement.outside),
                                olderNote(manifest, judgement, intake), clockNote(manifest)}) {
        if (!note.isEmpty()) {
            notes << note;
        }
    }
    return notes;
}

namespace {

QString successLine(survey::Session& session, const Manifest& manifest, const Judgement& judgement,
                    const Intake& intake) {
    QString line = QString("已接收 %1(%2)的%3")
                       .arg(senderName(session, manifest), manifest.sender, contentsTaken(manifest, intake));
    if (manifest.family() == Family::Transcription) {
        return line;
    }
    line += QString("，%1 个单位").arg(judgement.units.size());
    if (!judgement.withdrawn.empty()) {
        line += QString("；删除了不再上报的 %1 个单位：%2")
                    .arg(judgement.withdrawn.size())
                    .arg(codesOf(judgement.withdrawn));
    }
    for (const QString& note : notesOf(session, manifest, judgement, intake)) {
        line += "；" + note;
    }
    return line;
}

// One run of receiving. Packages go in by commits of whole packages, each of which the rule works out with
// what the commits before it took; a batch that fails leaves the root as it was before it. What the report
// says is judged apart, of the whole run as the store was before it, with every package taken so far: so it
// says what the list said, however the run is cut.
class Receipt {
public:
    Receipt(survey::Session& session, const Intake& intake, std::size_t files, const CommitSize& size)
        : session_(session), intake_(intake), files_(files), size_(size) {}

    // The gauge stands at the file; a commit that the file closes moves it on to the next.
    void take(const Offer& offer) {
        report(offer.name(), 0);
        const auto next = qScopeGuard([this] { ++taking_; });
        if (!offer.refusal.isEmpty()) {
            results_.push_back({offer.name(), offer.refusal, State::Unchosen});
            return;
        }
        try {
            auto delivery = std::make_unique<Delivery>(session_, intake_, offer.path);
            // Another clerk may have copied a file of the same name into the folder since it was listed.
            if (delivery->package() != offer.package) {
                throw Error("文件在列出之后已被替换或改动过，没有接收，请重新列出后再接收");
            }
            if (!takings_) {
                if (!whole_) {
                    whole_.emplace(session_, intake_);
                    whole_->readStoreNow();
                    whole_->reportTo([this](std::size_t, std::size_t) { report(shown_, within_); });
                }
                takings_.emplace(session_.store(), intake_.unitRegister());
            }
            delivery->unpack(takings_->recodings(), [&] { report(offer.name(), 0); });
            waiting_ += delivery->read().units.size();
            bytes_ += delivery->size();
            results_.push_back({offer.name(), {}, State::Waiting});
            batch_.push_back({std::move(delivery), offer.path, results_.size() - 1});
        } catch (const Error& error) {
            results_.push_back({offer.name(), error.message(), State::Refused});
        }
        if (waiting_ >= size_.units || bytes_ >= size_.bytes) {
            commit();
        }
    }

    Tally finish() {
        // The last commit moves the gauge over the last file.
        taking_ = files_ > 0 ? files_ - 1 : 0;
        commit();
        if (stale_) {
            judgeWhole(false);
        }
        const bool waits =
            std::ranges::any_of(results_, [](const Result& each) { return each.state == State::Deferred; }) &&
            session_.store().hasDeferredCommit();
        Tally tally = report(waits);
        closeReport(closingOf(tally));
        if (!tally.deferred.isEmpty()) {
            try {
                session_.leaveForTheStart(toldAtStart(tally.deferred));
            } catch (const Error& error) {
                // The commit that waits holds what the start says, and the report, all the same.
                if (!staged_) {
                    tally.reportLost = error.message();
                }
            }
        } else {
            try {
                session_.saveReport();
            } catch (const Error& error) {
                // The lines wait for the next save; where a commit left the next start the report, that start
                // says it and saves it.
                tally.reportLost = error.message();
            }
        }
        return tally;
    }

private:
    // Deferred: in the journal, for the next start to write.
    enum class State { Waiting, Taken, Deferred, Refused, Unchosen };

    struct Result {
        QString file;
        QString text;
        State state;
        Judgement judgement = {};
        // Its report lines as last cut, and the text and standing that they were cut from (which shares the
        // characters of `text` for as long as that stays the same).
        QStringList lines = {};
        QString cutFrom = {};
        bool cutTaken = false;
    };

    struct Waiting {
        std::unique_ptr<Delivery> delivery;
        QString path;
        std::size_t result;
    };

    static bool isTaken(const Result& result) {
        return result.state == State::Taken || result.state == State::Deferred ||
               result.state == State::Waiting;
    }

    // Judges every package taken so far, and those waiting for the commit that is being made where `batch`,
    // as one run, and words their lines so.
    void judgeWhole(bool batch) {
        std::vector<const Delivery*> deliveries;
        std::vector<std::size_t> places;
        for (const Waiting& taken : taken_) {
            deliveries.push_back(taken.delivery.get());
            places.push_back(taken.result);
        }
        for (std::size_t i = 0; batch && i < batch_.size(); ++i) {
            deliveries.push_back(batch_[i].delivery.get());
            places.push_back(batch_[i].result);
        }
        whole_->judge(deliveries, std::vector<bool>(deliveries.size(), true));
        for (std::size_t i = 0; i < deliveries.size(); ++i) {
            Result& result = results_[places[i]];
            if (result.text.isEmpty() || !(result.judgement == whole_->judgement(i))) {
                result.judgement = whole_->judgement(i);
                result.text = successLine(session_, deliveries[i]->manifest(), result.judgement, intake_);
                // It stays for the rest of the run, beside every other package's.
                result.text.squeeze();
            }
        }
        stale_ = false;
    }

    // The report's lines of the results so far, each package waiting for the commit that is being made
    // counted as taken; the deferred are those that the journal holds for the start, where `waits`.
    Tally report(bool waits) {
        Tally tally;
        session_.messages().start(survey::kTitleIndent, "[数 据 接 收 报 告]");
        for (Result& result : results_) {
            const bool taken = isTaken(result);
            ++(taken ? tally.taken : result.state == State::Unchosen ? tally.unchosen : tally.refused);
            if (waits && result.state == State::Deferred) {
                tally.deferred << result.file;
            }
            if (taken) {
                tally.units.insert(result.judgement.units.begin(), result.judgement.units.end());
                tally.withdrawn.insert(result.judgement.withdrawn.begin(), result.judgement.withdrawn.end());
                tally.leftOut.insert(result.judgement.outside->begin(), result.judgement.outside->end());
                tally.leftOut.insert(result.judgement.older.begin(), result.judgement.older.end());
            }
            // Names and reasons come from outside, and must not break the line or spill into another. A line
            // is cut once for each wording, not at every commit.
            if (result.lines.isEmpty() || taken != result.cutTaken || result.text != result.cutFrom) {
                result.lines = reportLines(shownReadably(
                    session_.root(),
                    gbk::cut(result.file, kNameWidth) + (taken ? "->" : "->未接收：") + result.text));
                result.cutTaken = taken;
            }
            result.cutFrom = result.text;
            for (const QString& part : result.lines) {
                session_.messages().add(part);
            }
        }
        // A unit that one package left out and another of the run took was not left out.
        std::erase_if(tally.leftOut, [&](const QString& unit) { return tally.units.contains(unit); });
        return tally;
    }

    // As the report closes when it is shown.
    void closeReport(const QString& closing) {
        for (const QString& line : {QString(), QString(), closing}) {
            session_.messages().add(line);
        }
    }

    static QString toldAtStart(const QStringList& files) {
        return QString("上次接收的 %1 已在这次启动时写入。").arg(files.join("、"));
    }

    // What the start says and saves if the run ends between this commit and its report: the report so far,
    // with the packages of this commit as taken; where files are still to come, that the run was cut short.
    void stageForTheStart(store::Transaction& transaction) {
        const Tally tally = report(false);
        const bool whole = results_.size() == files_;
        closeReport(whole
                        ? closingOf(tally)
                        : QString(26, ' ') + "***" +
                              QString("接收中断：本次选择的[ %1 ]个文件中已接收[ %2 ]个，其余的可以重新接收")
                                  .arg(files_)
                                  .arg(tally.taken) +
                              "***");
        QStringList taken;
        for (const Result& result : results_) {
            if (isTaken(result)) {
                taken << result.file;
            }
        }
        const QString rest =
            QString("，所选的其余 %1 个文件没有接收，可以重新接收").arg(files_ - taken.size());
        const auto tell = [&](const QString& files) {
            return whole ? toldAtStart({files})
                         : QString("上次接收中断：%1 已在这次启动时写入%2。").arg(files, rest);
        };
        QString told = tell(taken.join("、"));
        if (gbk::length(told) > kLineWidth) {
            told = tell(QString("%1 个文件").arg(taken.size()));
        }
        session_.stageForTheStart(transaction, told);
        staged_ = true;
    }

    void commit() {
        if (batch_.empty()) {
            return;
        }
        std::vector<const Delivery*> deliveries;
        std::vector<QString> paths;
        for (const Waiting& waiting : batch_) {
            deliveries.push_back(waiting.delivery.get());
            paths.push_back(waiting.path);
        }
        store::Transaction transaction(session_.store());
        try {
            Assessment assessment(session_, intake_, *takings_);
            assessment.lackAsIn(*whole_);
            assessment.reportTo([this](std::size_t, std::size_t) { report(shown_, within_); });
            assessment.judge(deliveries, std::vector<bool>(deliveries.size(), true));
            assessment.stage(transaction, paths);
            judgeWhole(true);
            stageForTheStart(transaction);
        } catch (const PackageFailure& failure) {
            // The packages staged with it wait for the same commit, which now cannot be made.
            const QString& file = results_[batch_[failure.delivery].result].file;
            for (std::size_t i = 0; i < batch_.size(); ++i) {
                Result& result = results_[batch_[i].result];
                result.text = i == failure.delivery
                                  ? failure.message()
                                  : QString("同批写入的 %1 未能接收：%2").arg(file, failure.message());
                result.judgement = {};
            }
            settle(State::Refused);
            return;
        } catch (const Error& error) {
            settle(State::Refused, sharedFailure(error));
            return;
        }
        try {
            transaction.commit([&](const QString&, double done) { report(shown_, done); });
            settle(State::Taken);
        } catch (const store::DeferredCommit&) {
            settle(State::Deferred);
        } catch (const Error& error) {
            settle(State::Refused, sharedFailure(error));
        }
    }

    // Each package of the batch says that it is refused for the write that they shared.
    QString sharedFailure(const Error& error) const {
        return batch_.size() > 1 ? QString("与同批的其他 %1 个文件一起写入，未能接收：%2")
                                       .arg(batch_.size() - 1)
                                       .arg(error.message())
                                 : error.message();
    }

    void settle(State state, const std::optional<QString>& failure = std::nullopt) {
        // What a failed commit would have noted is read again as the store holds it, and the run is judged
        // again without its packages.
        if (state == State::Refused) {
            takings_.reset();
            stale_ = true;
        }
        for (Waiting& waiting : batch_) {
            Result& result = results_[waiting.result];
            result.state = state;
            if (failure) {
                result.text = *failure;
                result.judgement = {};
            }
            // What judging needs of a package taken is kept for the run's later judgements.
            if (state != State::Refused) {
                waiting.delivery->lighten();
                taken_.push_back(std::move(waiting));
            }
        }
        batch_.clear();
        waiting_ = 0;
        bytes_ = 0;
    }

    // Where the gauge stands: at the file being taken, `within` of the way to the next.
    void report(const QString& file, double within) {
        constexpr std::size_t kSteps = 1000;
        shown_ = file;
        within_ = within;
        const double at = std::min(static_cast<double>(taking_) + within, static_cast<double>(files_));
        session_.progress().report(file, static_cast<std::size_t>(at * kSteps), files_ * kSteps);
    }

    survey::Session& session_;
    const Intake& intake_;
    std::size_t files_;
    CommitSize size_;
    std::size_t taking_ = 0;           // files before the one taken now
    QString shown_;                    // on the gauge
    double within_ = 0;                // of the way to the next file
    std::optional<Assessment> whole_;  // the run as one, as the store was before it
    std::optional<Takings> takings_;   // as the last commit left them
    std::vector<Waiting> batch_;
    std::vector<Waiting> taken_;  // lightened
    std::size_t waiting_ = 0;     // units in the batch
    std::uint64_t bytes_ = 0;     // of its packages' tables
    std::vector<Result> results_;
    bool staged_ = false;  // whether a commit left the start what to say
    bool stale_ = false;   // whether the lines were judged with packages that were not taken
};

}  // namespace

QString tallyLine(const Tally& tally) {
    if (tally.taken == 0) {
        return "没有接收任何文件。";
    }
    QString line = QString("已接收 %1 个文件").arg(tally.taken);
    if (!tally.units.empty()) {
        line += QString("，%1 个单位").arg(tally.units.size());
    }
    if (!tally.withdrawn.empty()) {
        line += QString("；删除了不再上报的 %1 个单位").arg(tally.withdrawn.size());
    }
    if (tally.refused > 0) {
        line += QString("；%1 个文件未能接收").arg(tally.refused);
    }
    if (tally.unchosen > 0) {
        line += QString("；%1 个文件不能接收、没有选择").arg(tally.unchosen);
    }
    if (!tally.leftOut.empty()) {
        line += QString("；%1 个单位没有接收").arg(tally.leftOut.size());
    }
    line += "。";
    if (!tally.deferred.isEmpty()) {
        line +=
            QString("其中 %1 已记入日志，还未写入数据文件，故障排除后重新启动本系统时写入%2。")
                .arg(tally.deferred.join("、"), tally.reportLost.isEmpty() ? "，接收报告也在那时保存" : "");
    }
    if (!tally.reportLost.isEmpty()) {
        line += "\n\n接收报告未能保存：" + tally.reportLost;
    }
    return line;
}

QString summaryOf(const Tally& tally) {
    QStringList notTaken;
    if (tally.refused > 0) {
        notTaken << QString("[ %1 ]个未能接收").arg(tally.refused);
    }
    if (tally.unchosen > 0) {
        notTaken << QString("[ %1 ]个不能接收、没有选择").arg(tally.unchosen);
    }
    if (!tally.leftOut.empty()) {
        notTaken << QString("[ %1 ]个单位没有接收").arg(tally.leftOut.size());
    }
    return QString("本次共有[ %1 ]个文件，").arg(tally.taken + tally.refused + tally.unchosen) +
           (notTaken.isEmpty() ? "已全部接收" : "其中" + notTaken.join(u'，'));
}

QString closingOf(const Tally& tally) {
    return QString(26, ' ') + "***" + summaryOf(tally) + "***";
}

std::vector<PackageFile> listPackages(survey::Session& session, const QString& folder) {
    session.root().makeWorkingFolders();
    std::vector<PackageFile> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList({"*.zip"}, QDir::Files, QDir::Name)) {
        if (!info.exists()) {
            continue;  // a name in another encoding, below
        }
        PackageFile& file = files.emplace_back(PackageFile{info.filePath()});
        try {
            file.manifest = Package(file.path, session.root().path("temp")).manifest();
        } catch (const Error& error) {
            file.refusal = shownReadably(session.root(), error.message());
        }
    }
    // A name that is not in the system's encoding, as GBK from a Windows PC, cannot be opened by what QDir
    // gives of it: it is named as GBK spells it, and counted as unreadable.
    for (const QByteArray& name : store::fileNamesIn(folder)) {
        if (name.toLower().endsWith(".zip") && QFile::encodeName(QFile::decodeName(name)) != name) {
            files.push_back({folder + '/' + gbk::decode(std::string_view(name.constData(), name.size())),
                             {},
                             "文件名的编码无法识别，无法读取，请把文件改名后再接收"});
        }
    }
    // Of two made in the same millisecond, the one of the greater sender counts as the newer.
    std::ranges::stable_sort(files, {}, [](const PackageFile& file) {
        return file.manifest ? std::pair(file.manifest->made.toMSecsSinceEpoch(), file.manifest->sender)
                             : std::pair(std::numeric_limits<qint64>::max(), QString());
    });
    return files;
}

std::size_t Listing::defaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, kMostUnpackingThreads);
}

Listing::Listing(survey::Session& session, const Intake& intake, const QString& folder, std::size_t threads)
    : session_(session), intake_(intake), assessment_(std::make_unique<Assessment>(session, intake)) {
    const std::vector<PackageFile> files = listPackages(session, folder);
    for (const PackageFile& file : files) {
        offers_.push_back(Offer{file});
        deliveries_.emplace_back();
    }
    // What the packages ask of the store is read here, as each is opened; they are unpacked side by side.
    const auto grounds = std::make_shared<Grounds>(session);
    const auto open = [&](std::size_t file) -> Delivery* {
        Offer& offer = offers_[file];
        if (!offer.refusal.isEmpty()) {
            return nullptr;
        }
        try {
            deliveries_[file] = std::make_unique<Delivery>(session, intake, offer.path, grounds);
        } catch (const Error& error) {
            offer.refusal = shownReadably(session.root(), error.message());
        }
        return deliveries_[file].get();
    };
    // The gauge moves within a package as it is unpacked.
    const auto report = [&](std::size_t file) {
        constexpr std::size_t kSteps = 1000;
        const double within = deliveries_[file] ? deliveries_[file]->unpackedShare() : 0;
        session.progress().report(files[file].name(),
                                  file * kSteps + static_cast<std::size_t>(within * kSteps),
                                  (files.size() + 1) * kSteps);
    };
    const auto settle = [&](std::size_t file, const std::optional<QString>& refusal) {
        if (refusal) {
            deliveries_[file].reset();
            offers_[file].refusal = shownReadably(session.root(), *refusal);
        }
    };
    unpackAll(files.size(), assessment_->takings().recodings(), threads, open, report, settle);
    // The packages' tables were freed on the threads that unpacked them, each in an arena of its own, among
    // the few blocks of their lightened deliveries that stay: the allocator would keep nearly all of it, for
    // as long as the program runs, unless told to give back the pages that hold nothing.
    malloc_trim(0);
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        Offer& offer = offers_[i];
        if (deliveries_[i]) {
            offer.caution = caution(deliveries_[i]->manifest());
            offer.package = deliveries_[i]->package();
        }
        ticked_.push_back(offer.refusal.isEmpty() && offer.caution.isEmpty());
    }
    session.progress().report("判断各单位的数据", files.size(), files.size() + 1);
    findReach();
    judge();
}

Listing::~Listing() = default;

bool Listing::isTicked(std::size_t offer) const {
    return ticked_[offer] && offers_[offer].refusal.isEmpty();
}

void Listing::tick(const std::vector<bool>& ticked) {
    ticked_ = ticked;
    judge();
}

void Listing::rejudge() {
    std::ranges::fill(judgedUnder_, std::nullopt);
    judge();
}

std::vector<Offer> Listing::chosen() const {
    std::vector<Offer> chosen;
    for (std::size_t offer = 0; offer < offers_.size(); ++offer) {
        if (isTicked(offer) || !offers_[offer].refusal.isEmpty()) {
            chosen.push_back(offers_[offer]);
        }
    }
    return chosen;
}

// A package's judgement is worked out from the units that it touches, each judged with the packages that hold
// it or may withdraw it; an unticked one is judged as if it were ticked, so that its own tick counts only
// where the rows of its file, taken before or listed twice, may stand in a unit that it does not hold. What
// else the judgement reads of the root, the assessment read once for the whole list.
void Listing::findReach() {
    const Takings& takings = assessment_->takings();
    HeldBy heldBy;
    std::map<QString, std::vector<std::size_t>> carriers;
    std::vector<std::pair<QString, std::size_t>> speakers;
    std::map<QString, std::vector<std::size_t>> files;  // by the package's checksum
    for (std::size_t i = 0; i < deliveries_.size(); ++i) {
        if (!deliveries_[i]) {
            continue;
        }
        files[deliveries_[i]->package()].push_back(i);
        for (const QString& unit : deliveries_[i]->superiors()) {
            carriers[unit].push_back(i);
        }
        if (deliveries_[i]->isTranscription()) {
            continue;
        }
        for (const auto& [unit, hold] : deliveries_[i]->holds()) {
            heldBy[unit].push_back(i);
        }
        for (const Speech& speech : deliveries_[i]->speeches()) {
            speakers.emplace_back(speech.area, i);
        }
    }
    reach_.assign(deliveries_.size(), {});
    judgedUnder_.assign(deliveries_.size(), std::nullopt);
    for (std::size_t i = 0; i < deliveries_.size(); ++i) {
        if (!deliveries_[i]) {
            continue;
        }
        const Delivery& package = *deliveries_[i];
        std::set<std::size_t> reach;
        for (const QString& unit : package.superiors()) {
            reach.insert(carriers[unit].begin(), carriers[unit].end());
        }
        reach.erase(i);
        if (!package.isTranscription()) {
            const Units touched = touchedBy(package, takings, heldBy);
            for (const QString& unit : touched) {
                if (const auto held = heldBy.find(unit); held != heldBy.end()) {
                    reach.insert(held->second.begin(), held->second.end());
                }
            }
            for (const auto& [area, speaker] : speakers) {
                if (const auto under = touched.lower_bound(area);
                    under != touched.end() && under->startsWith(area)) {
                    reach.insert(speaker);
                }
            }
            reach.erase(i);
            // Whether rows of the file of a package, taken before or listed with it, stand in the units that
            // it withdraws depends on whether that package is taken now.
            for (const QString& unit : touched) {
                if (package.holds().contains(unit)) {
                    continue;
                }
                std::set<QString> standing;
                for (const Hold& hold : takings.of(unit).holds) {
                    standing.insert(hold.taking.package);
                }
                if (const auto held = heldBy.find(unit); held != heldBy.end()) {
                    for (const std::size_t holder : held->second) {
                        standing.insert(deliveries_[holder]->package());
                    }
                }
                for (const QString& checksum : standing) {
                    if (const auto same = files.find(checksum); same != files.end()) {
                        reach.insert(same->second.begin(), same->second.end());
                    }
                }
            }
        }
        reach_[i].assign(reach.begin(), reach.end());
    }
}

std::vector<bool> Listing::ticksOf(const std::vector<std::size_t>& offers) const {
    std::vector<bool> ticks;
    for (const std::size_t offer : offers) {
        ticks.push_back(ticked_[offer]);
    }
    return ticks;
}

// As the receipt takes them: the ticked ones together, each of the others as if it were ticked too. Only the
// packages whose reach was ticked otherwise when they were last judged are judged again, beside those that
// they reach.
void Listing::judge() {
    std::vector<bool> stale(offers_.size(), false);
    std::vector<bool> needed(offers_.size(), false);
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        if (deliveries_[i] && judgedUnder_[i] != ticksOf(reach_[i])) {
            stale[i] = needed[i] = true;
            for (const std::size_t other : reach_[i]) {
                needed[other] = true;
            }
        }
    }
    std::vector<const Delivery*> deliveries;
    std::vector<bool> ticks;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        if (needed[i]) {
            deliveries.push_back(deliveries_[i].get());
            ticks.push_back(ticked_[i]);
            places.push_back(i);
        }
    }
    if (places.empty()) {
        return;
    }
    assessment_->judge(deliveries, ticks);
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!stale[places[i]]) {
            continue;
        }
        Offer& offer = offers_[places[i]];
        offer.judgement = assessment_->judgement(i);
        offer.units = static_cast<int>(offer.judgement.units.size());
        offer.replaced = offer.judgement.replaced;
        judgedUnder_[places[i]] = ticksOf(reach_[places[i]]);
    }
}

std::vector<Offer> listOffers(survey::Session& session, const Intake& intake, const QString& folder) {
    return Listing(session, intake, folder).offers();
}

Tally receive(survey::Session& session, const Intake& intake, const std::vector<Offer>& offers,
              const CommitSize& size) {
    Receipt receipt(session, intake, offers.size(), size);
    for (const Offer& offer : offers) {
        receipt.take(offer);
    }
    return receipt.finish();
}

}  // namespace morvel::exchange
