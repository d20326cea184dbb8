#include "progs/exchange/takings.h"

#include <QFile>

#include "progs/exchange/ledger.h"
#include "store/file_system.h"
#include "store/store.h"
#include "survey/area_code.h"
#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

// `unit` is the register's code and the unit's code for what a package holds of the unit: `package`, `source`
// and `made` name the package, `tables` the tables in which it has rows of the unit, `flags` holds "A" where
// it holds the unit in every table, "U" where the unconditional receive took it and "O" where it holds sums
// of its sender's own unit as county tables, which only such a package withdraws; a table in `tables` after
// "-" is one that it holds without rows; `newcode` is the unit's code in the package. It is "=", the
// register's code and leading digits for a complete package that speaks for the units under them; "#", the
// register's code and a code or leading digits for a deletion by hand, whose `seq` is the number of the next
// run then; "#" alone keeps that number. A code, or leading digits, that were replaced here have one record,
// with no package, the code or digits that hold their units now in `newcode` and "C" in `flags`; the last
// release noted each replacement as a step of its own, without the flag. Those are read by every package,
// whenever it was made. Each renumbering done since is "%", the register's code and the code or leading
// digits that it replaced, with the new ones in `newcode`, when it was done in `made` and its order in `seq`.
// A package that the earlier release's `senders` table noted, which was not kept, is named by "~", its time
// and its sender.
constexpr char kTable[] = "takings";
constexpr char kEarlier[] = "senders";
constexpr int kMostRecodings = 100;
constexpr qsizetype kTablesWidth = 254;

QString stamp(const QDateTime& made) {
    return made.isValid() ? made.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime timeOf(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

Taking earlierTaking(const Edition& edition, const QString& source) {
    const QString& from = edition.source.isEmpty() ? source : edition.source;
    const QString made =
        edition.made.isValid() ? QString::number(edition.made.toMSecsSinceEpoch()) : QString();
    return {QString("~%1%2").arg(made, from), from, edition.made};
}

// The leading digits of the unit's code, and its whole code: where a speech or a deletion may lie.
std::vector<QString> prefixesOf(const QString& unit) {
    std::vector<QString> prefixes;
    for (qsizetype digits = 0; digits <= unit.size(); ++digits) {
        prefixes.push_back(unit.left(digits));
    }
    return prefixes;
}

std::vector<store::Record> recordsOf(const store::Schema& schema, const QString& key, const Hold& hold) {
    std::vector<store::Record> records;
    QStringList tables(hold.tables.begin(), hold.tables.end());
    for (const QString& table : hold.empty) {
        tables << '-' + table;
    }
    do {
        store::Record& record = records.emplace_back(schema);
        record.setText("unit", key);
        record.setText("package", hold.taking.package);
        record.setText("source", hold.taking.source);
        record.setText("made", stamp(hold.taking.made));
        record.setText(
            "flags", QString(hold.all ? "A" : "") + (hold.unconditional ? "U" : "") + (hold.own ? "O" : ""));
        record.setText("seq", QString::number(hold.seq));
        record.setText("newcode", hold.code);
        QString line;
        while (!tables.isEmpty() && line.size() + tables.front().size() + 1 <= kTablesWidth) {
            line += (line.isEmpty() ? "" : " ") + tables.takeFirst();
        }
        record.setText("tables", line);
    } while (!tables.isEmpty());
    return records;
}

// The number of the next run.
void keepSeq(store::TableEdit& table, int seq) {
    store::Record counter(table.schema());
    counter.setText("unit", "#");
    counter.setText("seq", QString::number(seq));
    table.replace("#", {counter});
}

// A code, or leading digits, replaced here, with what holds its units now.
store::Record recodingRecord(const store::Schema& schema, const QString& key, const QString& now) {
    store::Record record(schema);
    record.setText("unit", key);
    record.setText("newcode", now);
    record.setText("flags", "C");
    return record;
}

store::Record recordOf(const store::Schema& schema, const QString& key, const Speech& speech) {
    store::Record record(schema);
    record.setText("unit", key);
    record.setText("package", speech.taking.package);
    record.setText("source", speech.taking.source);
    record.setText("made", stamp(speech.taking.made));
    record.setText("seq", QString::number(speech.seq));
    record.setText("flags", speech.own ? "O" : "");
    return record;
}

}  // namespace

void SharedUnits::insert(const QString& unit) {
    if (!units_) {
        units_ = std::make_shared<Units>();
    } else if (units_.use_count() > 1) {
        units_ = std::make_shared<Units>(*units_);
    }
    units_->insert(unit);
}

const Units& SharedUnits::none() {
    static const Units empty;
    return empty;
}

bool Taking::isNewerThan(const Taking& other) const {
    // A time that an earlier release did not note is older than every package.
    if (made.isValid() != other.made.isValid()) {
        return made.isValid();
    }
    if (made != other.made) {
        return other.made < made;
    }
    if (source != other.source) {
        return other.source.chopped(4) < source.chopped(4) ||
               (other.source.chopped(4) == source.chopped(4) && other.source < source);
    }
    // What an earlier release noted with the time and sender of a package is that package, or older.
    if (isEarlier() != other.isEarlier()) {
        return !isEarlier();
    }
    return other.package < package;
}

bool UnitEvidence::heldBy(const QString& package) const {
    return std::ranges::any_of(holds, [&](const Hold& hold) { return hold.taking.package == package; });
}

// Everything of one register, read once.
struct Takings::Memory {
    std::map<QString, std::vector<Hold>> holds;
    std::map<QString, std::vector<Speech>> speeches;  // by the leading digits they speak for
    std::map<QString, int> forgotten;                 // by code or leading digits
    Units fresh;  // of those, where codes that moved there begin: shorter leading digits do not reach them
    Recodings recoded;
    int seq = 1;
    bool earlier = false;  // read from the earlier release's table, to be written anew
};

Takings::Takings(store::Store& store, const survey::TableDef& unitRegister)
    : store_(store),
      register_(unitRegister),
      prefix_(unitRegister.code),
      memory_(std::make_shared<Memory>()) {
    Memory& memory = *memory_;
    const QString path = survey::sharedPath(kTable);
    if (!store.exists(path)) {
        readEarlier();
        return;
    }
    const store::Table table = store.open(path);
    if (table.find('!' + prefix_).empty()) {
        readEarlier();
        return;
    }
    Recodings steps;  // as the last release noted them
    const auto read = [&](const QString& start, const auto& each) {
        for (const store::RecordView record : table.withPrefix(start.toStdString())) {
            each(record, record.text("unit").mid(start.size()));
        }
    };
    read(prefix_, [&](const store::RecordView& record, const QString& unit) {
        if (const QString now = record.text("newcode"); !now.isEmpty() && record.text("package").isEmpty()) {
            (record.text("flags").contains('C') ? memory.recoded : steps).set(unit, now);
            return;
        }
        const Taking taking{record.text("package"), record.text("source"), timeOf(record.text("made"))};
        std::vector<Hold>& holds = memory.holds[unit];
        auto hold = std::ranges::find(holds, taking, &Hold::taking);
        if (hold == holds.end()) {
            const QString flags = record.text("flags");
            hold = holds.insert(holds.end(), {.taking = taking,
                                              .all = flags.contains('A'),
                                              .unconditional = flags.contains('U'),
                                              .own = flags.contains('O'),
                                              .seq = record.text("seq").toInt(),
                                              .code = record.text("newcode")});
        }
        for (const QString& code : record.text("tables").split(' ', Qt::SkipEmptyParts)) {
            (code.startsWith('-') ? hold->empty : hold->tables)
                .insert(code.startsWith('-') ? code.mid(1) : code);
        }
    });
    read('=' + prefix_, [&](const store::RecordView& record, const QString& area) {
        memory.speeches[area].push_back(
            {{record.text("package"), record.text("source"), timeOf(record.text("made"))},
             area,
             record.text("seq").toInt(),
             record.text("flags").contains('O')});
    });
    read('#' + prefix_, [&](const store::RecordView& record, const QString& code) {
        memory.forgotten[code] = std::max(memory.forgotten[code], record.text("seq").toInt());
        if (record.text("flags").contains('R')) {
            memory.fresh.insert(code);
        }
    });
    std::map<int, Recodings::Step> renumberings;
    read('%' + prefix_, [&](const store::RecordView& record, const QString& from) {
        renumberings[record.text("seq").toInt()] = {from, record.text("newcode"),
                                                    timeOf(record.text("made"))};
    });
    for (const auto& [order, step] : renumberings) {
        memory.recoded.renumber(step.from, step.to, step.when);
    }
    if (const store::RecordList counter = table.find("#"); !counter.empty()) {
        memory.seq = counter.front().text("seq").toInt();
    }
    // The last release's steps are written anew, composed, with the first write.
    steps.followChains();
    memory.earlier = !steps.entries().empty();
    for (const auto& [old, now] : steps.entries()) {
        if (!memory.recoded.entries().contains(old)) {
            memory.recoded.set(old, now);
        }
    }
}

// The earlier release knew, of each unit, when the package that each of its tables came from was made and by
// whom, and who withdrew it and when; and of each sender, when its last complete package was made.
void Takings::readEarlier() {
    Memory& memory = *memory_;
    memory.earlier = true;
    if (!store_.exists(survey::sharedPath(kEarlier))) {
        return;
    }
    const EarlierLedger earlier(store_, register_);
    for (const auto& [unit, origin] : earlier.origins()) {
        std::vector<Hold>& holds = memory.holds[unit];
        // The first release knew only from whom each unit last came in a complete package.
        if (origin.data.isValid() || !origin.source.isEmpty()) {
            holds.push_back({.taking = earlierTaking(origin.data, origin.source), .all = true});
        }
        for (const auto& [table, edition] : origin.tables) {
            if (!edition.isValid()) {
                continue;
            }
            const Taking taking = earlierTaking(edition, origin.source);
            auto hold = std::ranges::find(holds, taking, &Hold::taking);
            if (hold == holds.end()) {
                hold = holds.insert(holds.end(), {.taking = taking});
            }
            hold->tables.insert(table);
        }
        if (!origin.withdrawer.isEmpty() && origin.withdrawn.isValid()) {
            memory.speeches[unit].push_back(
                {earlierTaking({origin.withdrawn, origin.withdrawer}, {}), unit, 0});
        }
        if (holds.empty()) {
            memory.holds.erase(unit);
        }
    }
    for (const auto& [source, made] : earlier.lastComplete()) {
        const QString area = survey::areaPrefix(source.chopped(4));
        memory.speeches[area].push_back({earlierTaking({made, source}, {}), area, 0});
        // A school's own complete package held the school. Where a package of another sender then brought it,
        // that release noted only the other: the school's rows would come back from its own package.
        const auto held = memory.holds.find(area);
        const QString& sender = source;
        if (survey::isSchoolCode(area) && held != memory.holds.end() &&
            std::ranges::none_of(held->second,
                                 [&](const Hold& hold) { return hold.taking.source == sender; })) {
            held->second.push_back({.taking = earlierTaking({made, source}, {}), .all = true});
        }
    }
    for (const auto& [old, now] : earlier.recodings()) {
        memory.recoded.set(old, now);
    }
    memory.recoded.followChains();
}

UnitEvidence Takings::of(const QString& unit) const {
    const Memory& memory = *memory_;
    UnitEvidence evidence;
    if (const auto found = memory.holds.find(unit); found != memory.holds.end()) {
        evidence.holds = found->second;
    }
    // A package taken again after a deletion that reached the unit speaks for it as from that run.
    const int forgotten = forgottenAt(unit);
    for (const QString& prefix : prefixesOf(unit)) {
        if (const auto found = memory.speeches.find(prefix); found != memory.speeches.end()) {
            for (const Speech& speech : found->second) {
                if (speech.seq < forgotten) {
                    continue;
                }
                const auto same = std::ranges::find(evidence.speeches, speech.taking, &Speech::taking);
                if (same == evidence.speeches.end()) {
                    evidence.speeches.push_back(speech);
                } else if (speech.seq < same->seq) {
                    *same = speech;
                }
            }
        }
    }
    return evidence;
}

// The run since which what was known of the code counts: of the last deletion that reached it, by it or its
// leading digits, as far back as where it moved to here.
int Takings::forgottenAt(const QString& code) const {
    const Memory& memory = *memory_;
    int forgotten = 0;
    for (qsizetype digits = code.size(); digits >= 0; --digits) {
        const QString prefix = code.left(digits);
        if (const auto found = memory.forgotten.find(prefix); found != memory.forgotten.end()) {
            forgotten = std::max(forgotten, found->second);
        }
        if (memory.fresh.contains(prefix)) {
            break;
        }
    }
    return forgotten;
}

// Of the deletions that reached some unit whose code begins with `area`, the run of the last.
int Takings::lastDeletionOver(const QString& area) const {
    const Memory& memory = *memory_;
    int last = 0;
    for (const QString& prefix : prefixesOf(area)) {
        if (const auto found = memory.forgotten.find(prefix); found != memory.forgotten.end()) {
            last = std::max(last, found->second);
        }
    }
    for (auto each = memory.forgotten.lower_bound(area);
         each != memory.forgotten.end() && each->first.startsWith(area); ++each) {
        last = std::max(last, each->second);
    }
    return last;
}

Units Takings::within(const QString& area) const {
    Units units;
    for (auto each = memory_->holds.lower_bound(area);
         each != memory_->holds.end() && each->first.startsWith(area); ++each) {
        units.insert(each->first);
    }
    return units;
}

const Recodings& Takings::recodings() const {
    return memory_->recoded;
}

Recodings Recodings::madeAt(const QDateTime& made) const {
    Recodings read;
    read.entries_ = entries_;
    for (const Step& step : steps_) {
        if (!made.isValid() || made < step.when) {
            read.compose(step.from, step.to);
        }
    }
    return read;
}

void Recodings::renumber(const QString& from, const QString& to, const QDateTime& when) {
    steps_.push_back({from, to, when});
}

QString Recodings::of(const QString& code) const {
    for (qsizetype digits = code.size(); digits > 0; --digits) {
        if (const auto found = entries_.find(code.left(digits)); found != entries_.end()) {
            return found->second + code.mid(digits);
        }
    }
    return code;
}

Units Recodings::areasOf(const QString& area) const {
    Units areas{of(area)};
    for (auto each = entries_.upper_bound(area); each != entries_.end() && each->first.startsWith(area);
         ++each) {
        areas.insert(each->second);
    }
    return areas;
}

void Recodings::compose(const QString& from, const QString& to) {
    const auto moved = [&](const QString& code) {
        return code.startsWith(from) ? to + code.mid(from.size()) : code;
    };
    std::map<QString, QString> next;
    for (const auto& [old, now] : entries_) {
        next[old] = moved(now);
        // Of leading digits that became a part of `from`, that part goes on to `to`.
        if (from.size() > now.size() && from.startsWith(now)) {
            const QString part = old + from.mid(now.size());
            if (of(part) == from) {
                next.emplace(part, to);
            }
        }
    }
    // Codes that are themselves here begin with `to`; those that became others went with them.
    if (of(from) == from) {
        next[from] = to;
    }
    entries_ = std::move(next);
    dropSelves();
}

void Recodings::followChains() {
    std::map<QString, QString> next;
    for (const auto& [old, now] : entries_) {
        QString last = now;
        for (int step = 0; step < kMostRecodings; ++step) {
            const auto found = entries_.find(last);
            if (found == entries_.end() || found->second == now) {
                break;
            }
            last = found->second;
        }
        next[old] = last;
    }
    entries_ = std::move(next);
    dropSelves();
}

void Recodings::keep(const QString& code) {
    entries_[code] = code;
    dropSelves();
}

// A code that is itself again names nothing, unless shorter leading digits of it would name another.
void Recodings::dropSelves() {
    for (auto each = entries_.begin(); each != entries_.end();) {
        const QString& code = each->first;
        bool covered = false;
        for (qsizetype digits = code.size() - 1; digits > 0 && !covered; --digits) {
            covered = entries_.contains(code.left(digits));
        }
        each = each->first == each->second && !covered ? entries_.erase(each) : std::next(each);
    }
}

int Takings::seq() const {
    return memory_->seq;
}

void Takings::write(store::Transaction& transaction, const std::map<QString, std::vector<Hold>>& holds,
                    const std::vector<Speech>& speeches) {
    Memory& memory = *memory_;
    for (const auto& [unit, held] : holds) {
        memory.holds[unit] = held;
    }
    const int seq = memory.seq++;
    for (Speech speech : speeches) {
        // Of a package taken before, the run that first took it counts, and, since each deletion that
        // reached units of its area, the run that first took it after that.
        std::vector<Speech>& those = memory.speeches[speech.area];
        int last = -1;
        for (const Speech& each : those) {
            if (each.taking == speech.taking) {
                last = std::max(last, each.seq);
            }
        }
        if (last < 0 || last < lastDeletionOver(speech.area)) {
            speech.seq = seq;
            those.push_back(speech);
        }
    }
    if (memory.earlier) {
        rewriteMine(transaction);
    } else {
        store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
        for (const auto& [unit, held] : holds) {
            std::vector<store::Record> records;
            for (const Hold& hold : held) {
                std::ranges::move(recordsOf(table.schema(), prefix_ + unit, hold),
                                  std::back_inserter(records));
            }
            // A code that was replaced, and that a unit holds again, as a swap leaves it, keeps its record.
            if (const auto replaced = memory.recoded.entries().find(unit);
                replaced != memory.recoded.entries().end()) {
                records.push_back(recodingRecord(table.schema(), prefix_ + unit, replaced->second));
            }
            table.replace(prefix_ + unit, records);
        }
        for (const Speech& speech : speeches) {
            const QString key = '=' + prefix_ + speech.area;
            std::vector<store::Record> records;
            for (const Speech& each : memory.speeches[speech.area]) {
                records.push_back(recordOf(table.schema(), key, each));
            }
            table.replace(key, records);
        }
        keepSeq(table, seq + 1);
    }
}

// Our register's records anew, with all that the earlier release knew of it the first time.
void Takings::rewriteMine(store::Transaction& transaction) {
    Memory& memory = *memory_;
    memory.earlier = false;
    const QString path = survey::sharedPath(kTable);
    store::TableEdit& table =
        store_.exists(path) ? transaction.edit(path) : transaction.create(path, survey::sharedSchema(kTable));
    for (const QString& start : {prefix_, '=' + prefix_, '#' + prefix_, '%' + prefix_, '!' + prefix_}) {
        table.removePrefix(start.toStdString());
    }
    for (const auto& [unit, held] : memory.holds) {
        for (const Hold& hold : held) {
            for (const store::Record& record : recordsOf(table.schema(), prefix_ + unit, hold)) {
                table.append(record);
            }
        }
    }
    for (const auto& [area, speeches] : memory.speeches) {
        for (const Speech& speech : speeches) {
            table.append(recordOf(table.schema(), '=' + prefix_ + area, speech));
        }
    }
    for (const auto& [old, now] : memory.recoded.entries()) {
        table.append(recodingRecord(table.schema(), prefix_ + old, now));
    }
    int order = 0;
    for (const Recodings::Step& step : memory.recoded.steps()) {
        store::Record record(table.schema());
        record.setText("unit", '%' + prefix_ + step.from);
        record.setText("newcode", step.to);
        record.setText("made", stamp(step.when));
        record.setText("seq", QString::number(order++));
        table.append(record);
    }
    for (const auto& [code, seq] : memory.forgotten) {
        store::Record record(table.schema());
        record.setText("unit", '#' + prefix_ + code);
        record.setText("seq", QString::number(seq));
        record.setText("flags", memory.fresh.contains(code) ? "R" : "");
        table.append(record);
    }
    store::Record marker(table.schema());
    marker.setText("unit", '!' + prefix_);
    table.append(marker);
    keepSeq(table, memory.seq);
}

void forgetTakings(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const Units& units) {
    Takings takings(store, unitRegister);
    takings.forget(transaction, units);
}

void Takings::forget(store::Transaction& transaction, const Units& units) {
    Memory& memory = *memory_;
    const int seq = memory.seq;
    // The records of replaced codes, and deletions under the deleted ones, are kept anew with the others.
    bool whole = memory.earlier;
    for (const QString& unit : units) {
        for (auto each = memory.holds.lower_bound(unit);
             each != memory.holds.end() && each->first.startsWith(unit);) {
            each = memory.holds.erase(each);
        }
        for (auto each = memory.forgotten.lower_bound(unit);
             each != memory.forgotten.end() && each->first.startsWith(unit); ++each) {
            each->second = seq;
            whole = whole || each->first != unit;
        }
        memory.forgotten[unit] = seq;
        const auto recoded = memory.recoded.entries().lower_bound(unit);
        whole = whole || (recoded != memory.recoded.entries().end() && recoded->first.startsWith(unit));
    }
    memory.seq = seq + 1;
    if (whole) {
        rewriteMine(transaction);
        return;
    }
    store::TableEdit& table = transaction.edit(survey::sharedPath(kTable));
    forgetIn(table, units, seq);
    keepSeq(table, memory.seq);
}

void Takings::forgetIn(store::TableEdit& table, const Units& units, int seq) const {
    for (const QString& unit : units) {
        table.removePrefix((prefix_ + unit).toStdString());
        store::Record record(table.schema());
        record.setText("unit", '#' + prefix_ + unit);
        record.setText("seq", QString::number(seq));
        table.replace(record.text("unit"), {record});
    }
}

void recodeTakings(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const std::string& from, const std::string& to) {
    Takings takings(store, unitRegister);
    takings.recode(transaction, QString::fromStdString(from), QString::fromStdString(to));
}

// Every record that names a code that begins with `from` names its new code from now on: what packages hold
// of the unit, the areas that they speak for, their senders and the deletions. Where `from` lies in an area
// that a package spoke for or that was deleted, the new codes lie in it too.
void Takings::recode(store::Transaction& transaction, const QString& from, const QString& to) {
    Memory& memory = *memory_;
    const auto moved = [&](const QString& code) {
        return code.startsWith(from) ? to + code.mid(from.size()) : code;
    };
    const auto movedTaking = [&](Taking& taking) {
        taking.source = moved(taking.sender()) + taking.source.right(4);
    };
    std::map<QString, std::vector<Hold>> holds;
    for (auto& [unit, held] : memory.holds) {
        for (Hold& hold : held) {
            movedTaking(hold.taking);
        }
        // A unit that moves onto a code that packages held, of a unit not registered here, takes its place.
        if (unit.startsWith(from)) {
            holds[moved(unit)] = std::move(held);
        } else {
            holds.emplace(unit, std::move(held));
        }
    }
    memory.holds = std::move(holds);
    std::map<QString, std::vector<Speech>> speeches;
    const auto speak = [&](const QString& area, Speech speech) {
        speech.area = area;
        std::vector<Speech>& those = speeches[area];
        if (std::ranges::none_of(those, [&](const Speech& each) {
                return each.taking == speech.taking && each.seq == speech.seq;
            })) {
            those.push_back(std::move(speech));
        }
    };
    for (auto& [area, spoken] : memory.speeches) {
        for (Speech& speech : spoken) {
            movedTaking(speech.taking);
            speak(moved(area), speech);
            if (from.size() > area.size() && from.startsWith(area)) {
                speak(to, speech);
            }
        }
    }
    memory.speeches = std::move(speeches);
    // The codes that move take what was forgotten of them, and not what was forgotten of where they go.
    const int inherited = forgottenAt(from);
    std::map<QString, int> forgotten;
    for (const auto& [code, seq] : memory.forgotten) {
        forgotten[moved(code)] = std::max(forgotten[moved(code)], seq);
    }
    Units fresh;
    for (const QString& code : memory.fresh) {
        fresh.insert(moved(code));
    }
    if (std::ranges::any_of(forgotten, [&](const auto& each) { return to.startsWith(each.first); }) ||
        inherited > 0) {
        forgotten[to] = std::max(forgotten[to], inherited);
        fresh.insert(to);
    }
    memory.forgotten = std::move(forgotten);
    memory.fresh = std::move(fresh);
    memory.recoded.renumber(from, to, QDateTime::currentDateTimeUtc());
    rewriteMine(transaction);
}

void keepCodeTakings(store::Store& store, store::Transaction& transaction,
                     const survey::TableDef& unitRegister, const Units& codes) {
    // Registering a code by hand reads the whole ledger only where the code, or leading digits of it, were
    // replaced here.
    const QString path = survey::sharedPath(kTable);
    if (store.exists(path)) {
        const store::Table table = store.open(path);
        const QString prefix = unitRegister.code;
        const bool replaced = std::ranges::any_of(codes, [&](const QString& code) {
            for (qsizetype digits = 1; digits <= code.size(); ++digits) {
                for (const store::RecordView record : table.find(prefix + code.left(digits))) {
                    if (!record.text("newcode").isEmpty() && record.text("package").isEmpty()) {
                        return true;
                    }
                }
            }
            return false;
        });
        if (!replaced && !table.find('!' + prefix).empty()) {
            return;
        }
    }
    Takings takings(store, unitRegister);
    takings.keep(transaction, codes);
}

void Takings::keep(store::Transaction& transaction, const Units& codes) {
    Memory& memory = *memory_;
    const auto replaced = [&](const QString& code) { return memory.recoded.of(code) != code; };
    if (std::ranges::none_of(codes, replaced)) {
        return;
    }
    for (const QString& code : codes) {
        // What packages taken before said of the code was said of the unit that it named then.
        if (replaced(code)) {
            memory.recoded.keep(code);
            memory.forgotten[code] = std::max(memory.forgotten[code], memory.seq);
        }
    }
    rewriteMine(transaction);
}

QString keptFolder() {
    return "received";
}

void keepPackage(store::Store& store, const QString& path, const QString& package) {
    const QString folder = store.root() + '/' + keptFolder();
    const QString kept = folder + '/' + package + ".zip";
    if (QFile::exists(kept)) {
        return;
    }
    QByteArray bytes;
    try {
        bytes = store::readWhole(path);
    } catch (const store::FileError& error) {
        throw Error("文件不能读取：" + error.reason());
    }
    store::FileSystem& files = store.files();
    const QString draft = kept + ".new";
    try {
        files.makeFolder(folder);
        files.write(draft,
                    {{0, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))}});
        files.sync({draft});
        files.rename(draft, kept);
        files.sync({folder});
    } catch (const store::FileError& error) {
        files.remove(draft);
        throw error.about("保存所接收文件的副本到", store::Store::displayName(keptFolder()));
    }
}

}  // namespace morvel::exchange
