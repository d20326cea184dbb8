#include "progs/exchange/receiving.h"

#include <QDir>
#include <algorithm>

#include "progs/exchange/delivery.h"
#include "store/error.h"
#include "store/gbk.h"

namespace morvel::exchange {
namespace {

using survey::Family;

// A commit that adds many records has to write the tables' indexes anew, so packages share commits.
constexpr std::size_t kUnitsPerCommit = 2500;
constexpr int kListedUnits = 4;
constexpr int kNameWidth = 80;
constexpr int kLineWidth = 254;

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

// "370102001001 370102001002 370102001003 370102001004 等"
QString codesOf(const Units& units) {
    QStringList codes;
    for (const QString& unit : units) {
        codes << (unit.isEmpty() ? "(代码为空)" : unit);
    }
    return codes.mid(0, kListedUnits).join(' ') + (codes.size() > kListedUnits ? " 等" : "");
}

// A single-table bar takes its table alone out of a package of many.
QString contentsTaken(const Manifest& manifest, const Intake& intake) {
    return intake.only ? intake.only->caption.simplified() : manifest.contents();
}

QString successLine(const Delivery& delivery, const Intake& intake) {
    const Manifest& manifest = delivery.manifest();
    QString line = QString("已接收 %1(%2)的%3")
                       .arg(manifest.senderName, manifest.sender, contentsTaken(manifest, intake));
    if (manifest.family() == Family::Transcription) {
        return line;
    }
    line += QString("，%1 个单位").arg(delivery.units().size());
    if (const Units withdrawn = delivery.withdrawn(); !withdrawn.empty()) {
        line += QString("；删除了不再上报的 %1 个单位：%2").arg(withdrawn.size()).arg(codesOf(withdrawn));
    }
    if (const Units kept = delivery.keptForOthers(); !kept.empty()) {
        line +=
            QString("；这次没有报的 %1 个单位由其他单位报送，未删除：%2").arg(kept.size()).arg(codesOf(kept));
    }
    if (const QString note = outsideNote(manifest, delivery.outside()); !note.isEmpty()) {
        line += "；" + note;
    }
    if (const QString note = olderNote(delivery.older()); !note.isEmpty()) {
        line += "；" + note;
    }
    return line;
}

// A package of which nothing would be taken is no receipt: it says why.
void requireUnits(const Intake& intake, const Delivery& delivery) {
    if (delivery.bringsAny()) {
        return;
    }
    QString why = outsideNote(delivery.manifest(), delivery.outside());
    if (const QString older = olderNote(delivery.older()); !older.isEmpty()) {
        why += (why.isEmpty() ? "" : "；") + older;
    }
    if (!why.isEmpty()) {
        throw Error(why);
    }
    throw Error(intake.only ? QString("包内的 %1 中没有任何单位的数据").arg(intake.only->code)
                            : QString("包内没有任何单位的数据"));
}

// One run of receiving. Packages that have no unit or sender in common wait for a common commit.
class Receipt {
public:
    Receipt(survey::Session& session, const Intake& intake) : session_(session), intake_(intake) {}

    void take(const Offer& offer) {
        if (!offer.refusal.isEmpty()) {
            results_.push_back({offer.name(), offer.refusal, State::Refused});
            return;
        }
        try {
            Delivery delivery(session_, intake_, offer.path);
            delivery.unpack();
            delivery.checkArea();
            makeRoomFor(delivery);
            delivery.leaveOutOlder();
            requireUnits(intake_, delivery);
            delivery.checkRegistered();
            stage(offer, delivery);
        } catch (const Error& error) {
            results_.push_back({offer.name(), error.message(), State::Refused});
        }
    }

    Tally finish() {
        commit();
        Tally tally;
        session_.messages().start(survey::kTitleIndent, "[数 据 接 收 报 告]");
        for (const Result& result : results_) {
            const bool taken = result.state == State::Taken;
            ++(taken ? tally.taken : tally.refused);
            if (taken) {
                tally.units.insert(result.units.begin(), result.units.end());
                tally.withdrawn.insert(result.withdrawn.begin(), result.withdrawn.end());
            }
            // Names and reasons come from outside, and must not break the line or spill into another.
            const QString line =
                gbk::cut(result.file, kNameWidth) + (taken ? "->" : "->未接收：") + result.text;
            session_.messages().add(gbk::cut(shownReadably(session_.root(), line), kLineWidth));
        }
        return tally;
    }

private:
    enum class State { Waiting, Taken, Refused };

    struct Result {
        QString file;
        QString text;
        State state;
        Units units = {};
        Units withdrawn = {};
    };

    // A package is judged by what is stored, so an earlier one about the same units must be stored first.
    void makeRoomFor(const Delivery& delivery) {
        Units touched = delivery.withdrawn();
        touched.insert(delivery.units().begin(), delivery.units().end());
        touched.insert(delivery.manifest().sender);
        if (waiting_.size() >= kUnitsPerCommit ||
            std::ranges::any_of(touched, [this](const QString& unit) { return waiting_.contains(unit); })) {
            commit();
        }
        waiting_.merge(touched);
    }

    void stage(const Offer& offer, const Delivery& delivery) {
        results_.push_back({offer.name(), successLine(delivery, intake_), State::Waiting});
        noteUnits(results_.back(), delivery);
        try {
            delivery.stage(*transaction_);
        } catch (const Error& error) {
            settle(error);
        }
    }

    // The lines of a transcription are groups and totals, not units.
    static void noteUnits(Result& result, const Delivery& delivery) {
        if (delivery.manifest().family() != Family::Transcription) {
            result.units = delivery.units();
            result.withdrawn = delivery.withdrawn();
        }
    }

    void commit() {
        try {
            transaction_->commit();
            settle(std::nullopt);
        } catch (const Error& error) {
            settle(error);
        }
    }

    void settle(const std::optional<Error>& failure) {
        for (Result& result : results_) {
            if (result.state == State::Waiting) {
                result.state = failure ? State::Refused : State::Taken;
                result.text = failure ? failure->message() : result.text;
            }
        }
        transaction_.emplace(session_.store());
        waiting_.clear();
    }

    survey::Session& session_;
    const Intake& intake_;
    std::optional<store::Transaction> transaction_{std::in_place, session_.store()};
    Units waiting_;
    std::vector<Result> results_;
};

// Whatever the list can tell of a package before the receipt: all but what other packages of the run may
// change. A single-table bar takes no register, so nothing in its run registers a unit.
void checkAsTheReceiptWill(const Delivery& delivery, const Intake& intake) {
    delivery.checkArea();
    requireUnits(intake, delivery);
    if (intake.only) {
        delivery.checkRegistered();
    }
}

}  // namespace

QString outsideNote(const Manifest& manifest, const Units& outside) {
    if (outside.empty()) {
        return {};
    }
    return QString("%1 个单位不在上报单位所辖范围（%2）内，没有接收：%3")
        .arg(outside.size())
        .arg(manifest.area, codesOf(outside));
}

QString olderNote(const Units& older) {
    if (older.empty()) {
        return {};
    }
    return QString("%1 个单位已接收过比本文件新的数据，没有接收：%2").arg(older.size()).arg(codesOf(older));
}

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
    return line + "。";
}

std::vector<PackageFile> listPackages(survey::Session& session, const QString& folder) {
    session.root().makeWorkingFolders();
    std::vector<PackageFile> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList({"*.zip"}, QDir::Files, QDir::Name)) {
        PackageFile& file = files.emplace_back(PackageFile{info.filePath()});
        try {
            file.manifest = Package(file.path, session.root().path("temp")).manifest();
        } catch (const Error& error) {
            file.refusal = shownReadably(session.root(), error.message());
        }
    }
    std::ranges::stable_sort(files, {}, [](const PackageFile& file) {
        return file.manifest ? file.manifest->made.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    });
    return files;
}

std::vector<Offer> listOffers(survey::Session& session, const Intake& intake, const QString& folder) {
    std::vector<Offer> offers;
    for (const PackageFile& file : listPackages(session, folder)) {
        Offer& offer = offers.emplace_back(Offer{file});
        try {
            Delivery delivery(session, intake, offer.path);
            delivery.unpack();
            delivery.leaveOutOlder();
            offer.units = static_cast<int>(delivery.units().size());
            offer.replaced = delivery.replaced();
            offer.withdrawn = delivery.withdrawn();
            offer.outside = delivery.outside();
            offer.older = delivery.older();
            offer.caution = caution(delivery.manifest());
            checkAsTheReceiptWill(delivery, intake);
        } catch (const Error& error) {
            offer.refusal = shownReadably(session.root(), error.message());
        }
    }
    return offers;
}

Tally receive(survey::Session& session, const Intake& intake, const std::vector<Offer>& offers) {
    Receipt receipt(session, intake);
    for (std::size_t i = 0; i < offers.size(); ++i) {
        session.progress().report(offers[i].name(), i, offers.size());
        receipt.take(offers[i]);
    }
    return receipt.finish();
}

}  // namespace morvel::exchange
