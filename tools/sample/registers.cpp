/*
 * Builds the register records of supervising units and of schools. One SchoolMaker makes all
 * schools of a sample in turn; it holds the running count, the number made of each model and the
 * random generator, so the order of its calls decides the result and equal arguments give equal
 * records. Fields with a pick list are filled from the register's own definition, and a code that
 * is not in the list throws. Unit records need no generator, as their details follow from the
 * unit's code.
 */
#include "sample/registers.h"

#include <algorithm>
#include <random>

#include "store/error.h"
#include "survey/area_code.h"
#include "survey/definitions.h"
#include "survey/register_def.h"

namespace morvel::sample {
namespace {

using namespace survey;

// The items of a register's pick list, each a code followed by its text.
QStringList pickList(const TableDef& table, const QString& field) {
    const std::vector<RegisterColumn>& columns = registerDef(table).columns;
    const auto column = std::ranges::find(columns, field, &RegisterColumn::field);
    // A missing field gives an empty list instead of an error, because SchoolMaker asks for every
    // list at once, also for those that it uses only when the kind has courses or seats.
    if (column == columns.end()) {
        return {};
    }
    return column->fixedCode.isEmpty() ? column->items : QStringList{column->fixedCode};
}

QString itemOf(const QStringList& items, const QString& code) {
    // The first item that begins with the code wins, so a code must not also begin an earlier
    // item.
    const auto item = std::ranges::find_if(items, [&](const QString& each) { return each.startsWith(code); });
    if (item == items.end()) {
        throw Error(QString("样板学校的代码 %1 不在 %2 之中").arg(code, items.join("、")));
    }
    return *item;
}

void setContact(store::Record& record, const QString& headField, const QString& area, unsigned number) {
    // The code is read from the record's first key field, so callers must set that before they
    // come here. For 370121 the postcode becomes 2, 0121, 0, that is 201210.
    const QString code = record.text(record.schema().key().front());
    record.setText("yzbm", "2" + code.mid(2, 4) + "0");
    record.setText("xxdz", QString("%1%2路%3号").arg(area, streetName(number)).arg(number % 199 + 1));
    // The sum stays between 2,000,000 and 8,999,999, so it always has seven digits.
    record.setText("lxdh", QString("05%1 -%2").arg(code.mid(2, 2)).arg(2'000'000 + number % 7'000'000));
    record.setText(headField, personName(number));
    record.setText("tbr", personName(number / 7 + 1));
}

// Makes the register records of the province's schools, each after a model school.
class SchoolMaker {
public:
    // Shares of 3 and 1 give the lots 0, 0, 0, 1, so model 0 is drawn three times in four. The
    // maker and the schools it returns refer to the caller's models, which must outlive both and
    // stay where they are.
    SchoolMaker(const Kind& kind, const std::vector<ModelSchool>& models)
        : kind_(kind), models_(models), table_(registerOf(kind, Family::School)), made_(models.size()) {
        for (std::size_t model = 0; model < models.size(); ++model) {
            lots_.insert(lots_.end(), models[model].share, model);
        }
    }

    School next(const Place& county, int numberInCounty) {
        // The first schools take each model once, in order, so that a sample with at least as many
        // schools as models contains them all; after that the lots decide.
        const std::size_t index = count_ < models_.size() ? count_ : lots_[draw(lots_.size())];
        const ModelSchool& model = models_[index];
        const Place site = schoolSite(county, numberInCounty);
        ++count_;

        store::Record record(schema_);
        record.setText("xxdm", site.code);
        record.setText("xxmc", site.name + model.name);
        // Adding 1'000'000 keeps the leading zeros: school 37 becomes 1000037 and then 000037. The
        // six digits stay distinct up to a million schools, the last of which gets 000000.
        record.setText("jgdm",
                       model.organisation + site.code.left(2) + QString::number(1'000'000 + count_).right(6));
        // The count by model hands out its categories in turn, so a model with two categories
        // alternates between them.
        setNature(record, model, model.categories[made_[index]++ % model.categories.size()]);
        if (kind_.hasCourse) {
            record.setText("gdnz", itemOf(years_, model.years));
            record.setText("rxnl", itemOf(entryAges_, model.entryAge));
        }
        setContact(record, "xxxz", county.name, random_());
        return {&model, static_cast<int>(1 + drawEarly(model.largest)), record};
    }

private:
    // The standard's distributions differ from library to library; its generator does not.
    std::size_t draw(std::size_t count) { return random_() % count; }
    // The smaller of two draws favours the front: of three items the first comes up in 5 of 9
    // cases, the second in 3 and the last in 1. This makes small multiples and the codes listed
    // first the commonest.
    std::size_t drawEarly(std::size_t count) { return std::min({draw(count), draw(count)}); }

    QString pick(const QStringList& items, const QString& allowed) {
        return allowed.isEmpty() ? items[drawEarly(items.size())]
                                 : itemOf(items, allowed[drawEarly(allowed.size())]);
    }

    void setNature(store::Record& record, const ModelSchool& model, const QString& category) {
        const QString sponsor = pick(sponsors_, model.sponsors);
        // A model that names no locations gets 3 most often and 1 least, whatever the order of the
        // pick list.
        const QString location = pick(locations_, model.locations.isEmpty() ? "321" : model.locations);
        record.setText("lb", itemOf(categories_, category));
        record.setText("bb", sponsor);
        record.setText("cx", location);
        // writePopulation() reads the location back from the last digit of this field, so the
        // location has to stay at the end.
        record.setText("xz", category + sponsor.front() + location.front());
        if (kind_.hasSeat && location.front() == '2') {
            const QString& seat = seats_[draw(seats_.size())];
            record.setText("xzxxmc", seat);
            record.setText("xzxx", seat.front());
        }
    }

    const Kind& kind_;
    const std::vector<ModelSchool>& models_;
    const TableDef& table_;
    // Members are initialised in the order of their declaration, so table_ must stay above the
    // schema and the lists that are read from it.
    const store::Schema schema_ = table_.schema();
    const QStringList categories_ = pickList(table_, "lb");
    const QStringList sponsors_ = pickList(table_, "bb");
    const QStringList locations_ = pickList(table_, "cx");
    const QStringList seats_ = pickList(table_, "xzxxmc");
    const QStringList years_ = pickList(table_, "gdnz");
    const QStringList entryAges_ = pickList(table_, "rxnl");
    std::vector<std::size_t> lots_;  // each model as often as its share
    std::vector<int> made_;          // by model
    std::size_t count_ = 0;
    // The generator keeps its default seed, so every maker starts the same sequence and a sample
    // can be repeated.
    std::mt19937 random_;
};

}  // namespace

store::Record unitRecord(const Place& unit) {
    const unsigned number = unit.code.left(6).toUInt();
    const bool isCounty = levelOf(unit.code) == Level::County;
    // The three named flags: poor, autonomous and border counties.
    const bool flags[] = {isCounty && number % 3 == 0, isCounty && number % 7 == 0,
                          isCounty && number % 11 == 0};

    store::Record record(supervisorRegister().schema());
    record.setText("distcode", unit.code);
    record.setText("distname", unit.name);
    QString attributes;
    for (std::size_t flag = 0; flag < 10; ++flag) {
        const QString field = QString("sx%1").arg(flag + 1);
        // The length is tested before the array is read; the fields after the three named flags
        // get 0. County 370122 divides by 3 but not by 7 or 11, so its attributes are 1000000000.
        const QString digit = flag < std::size(flags) && flags[flag] ? "1" : "0";
        record.setText(field, itemOf(pickList(supervisorRegister(), field), digit));
        attributes += digit;
    }
    record.setText("sxcode", attributes);
    setContact(record, "dwfzr", unit.name, number);
    return record;
}

std::vector<School> registerSchools(const Kind& kind, const std::vector<ModelSchool>& models,
                                    const std::vector<Place>& counties, int count) {
    SchoolMaker maker(kind, models);
    std::vector<School> schools;
    schools.reserve(count);
    for (std::size_t county = 0; county < counties.size(); ++county) {
        // This is the total that must be reached after this county, not the county's own share.
        // Ten schools in three counties give 3, 6 and 10, hence 3, 3 and 4 schools, and the last
        // total is always exactly count.
        const std::size_t end = count * (county + 1) / counties.size();
        for (int number = 0; schools.size() < end; ++number) {
            schools.push_back(maker.next(counties[county], number));
        }
    }
    return schools;
}

}  // namespace morvel::sample
