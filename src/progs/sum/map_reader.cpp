/*
 * Turns the stored statements of one map into a Map in two stages. The constructor reads each
 * statement into map_, where `from`, `also` and `like` add parts and `rows`, `columns` and
 * `expect` extend the last one. finished() then works on a copy, fills in the defaults and checks
 * numbers and fields against the table definitions. The stages are separate because `like` takes
 * the raw map_ of a nested reader and may change its tables before anything is derived from them.
 * Errors of the second stage are reported at the map's header, as the single statements are no
 * longer at hand.
 */
#include "progs/sum/map_reader.h"

#include <QHash>
#include <algorithm>

#include "progs/sum/feed_parser.h"
#include "progs/sum/lines.h"
#include "survey/definitions.h"

namespace morvel::sum {
namespace {

// The outermost reader has depth 0, and a `like` in a reader at depth 10 fails. This is what ends
// a map that refers to itself, directly or through others.
constexpr int kDeepestLike = 10;

// Takes at least one name and stops before `where`, which is left for the condition parser.
QStringList tableNames(Statement& statement) {
    QStringList names{statement.word()};
    while (!statement.atEnd() && statement.peek() != "where") {
        names << statement.word();
    }
    return names;
}

void append(std::vector<Feed>& feeds, const std::vector<Feed>& more) {
    feeds.insert(feeds.end(), more.begin(), more.end());
}

// Gathers the fields from every place in a part where a condition can stand, so that finish() can
// check them in one pass.
QStringList fieldsRead(const Part& part) {
    QStringList fields = part.filter.fields;
    for (const std::vector<Feed>* feeds : {&part.rows, &part.columns}) {
        for (const Feed& feed : *feeds) {
            fields << feed.when.fields;
        }
    }
    for (const Expectation& expectation : part.expectations) {
        fields << expectation.when.fields;
        for (const Expectation::Test& test : expectation.tests) {
            fields << test.holds.fields;
        }
    }
    fields.removeDuplicates();
    return fields;
}

}  // namespace

// The target must be in the library, as at() throws otherwise; MapLibrary::map and readLike check
// this first. text_ has to be set before table() is called, since a failure there is reported
// through it.
MapReader::MapReader(const MapLibrary& library, const QString& target, int depth)
    : library_(library), text_(library.maps_.at(target)), depth_(depth) {
    map_.target = table(target).code;
    // Reading uses a statement up, so each is copied and the library's text stays whole for the
    // next compilation.
    for (Statement statement : text_.body) {
        read(statement);
        statement.expectEnd();
    }
}

void MapReader::read(Statement& statement) {
    const QString keyword = statement.word();
    ConditionParser parser = conditions(statement);
    if (keyword == "from") {
        readSource(statement);
    } else if (keyword == "also") {
        // Only the source carries over: the new part has its own filter and starts without feeds
        // or expectations.
        const Source source = currentPart(statement).source;
        map_.parts.push_back({source, parser.where(), {}, {}, {}});
    } else if (keyword == "rows") {
        append(currentPart(statement).rows, FeedParser(statement, parser, FeedParser::Axis::Rows).feeds());
    } else if (keyword == "columns") {
        append(currentPart(statement).columns,
               FeedParser(statement, parser, FeedParser::Axis::Columns).feeds());
    } else if (keyword == "expect") {
        readExpectation(statement);
    } else if (keyword == "like") {
        readLike(statement);
    } else if (keyword == "population") {
        // Braced initializers are evaluated from left to right, so the table, the column for all
        // and the column for girls are read in the order written.
        map_.population = Population{statement.word(), statement.number("x"), statement.number("x")};
    } else if (keyword == "face") {
        map_.faceSource = statement.word();
    } else if (keyword == "title") {
        map_.titleCode = statement.word();
    } else if (keyword == "no-data") {
        map_.noDataLine = statement.quoted();
    } else if (keyword == "may-be-empty") {
        map_.mayBeEmpty = true;
    } else if (keyword == "zero") {
        readZero(statement);
    } else {
        statement.fail(QString("不认识 %1").arg(keyword));
    }
}

void MapReader::readSource(Statement& statement) {
    Part part;
    part.source.schoolList = statement.take("schools");
    part.source.tables = part.source.schoolList ? tableNames(statement) : QStringList{statement.word()};
    part.filter = conditions(statement).where();
    map_.parts.push_back(part);
    inPart_ = true;
}

// Takes over the parts, population, zero cells and mayBeEmpty of another map. Its title and
// no-data line stay behind, and finished() derives them for this map unless it sets its own.
void MapReader::readLike(Statement& statement) {
    const QString name = statement.word();
    if (!library_.maps_.contains(name) || depth_ == kDeepestLike) {
        statement.fail(QString("%1 没有定义，或引用了自身").arg(name));
    }
    // The unfinished map_ is taken, not finished(): a part without feeds must still be empty here,
    // so that its one-to-one feeds are counted on the exchanged tables.
    Map model = MapReader(library_, name, depth_ + 1).map_;
    // A table of the model's kind becomes the one of this map's kind by a change of first letter:
    // if that letter is g, pfz41 becomes gfz41. Tables of other kinds are shared and keep their
    // code.
    const auto namesake = [&](const QString& code) {
        return table(code).kind == table(name).kind ? table(map_.target).kind->letter + code.mid(1) : code;
    };
    const QStringList theirs = model.sourceTables();
    QStringList ours;
    if (statement.take("from")) {
        ours = tableNames(statement);
    } else {
        std::ranges::transform(theirs, std::back_inserter(ours), namesake);
    }
    // Tables are exchanged by position, so the lists must be equally long. If the model reads a
    // and b, `from c d` puts c for a and d for b.
    if (ours.size() != theirs.size()) {
        statement.fail(QString("%1 读取的表为 %2").arg(name, theirs.join(' ')));
    }

    const Condition filter = conditions(statement).where();
    for (Part& part : model.parts) {
        for (QString& code : part.source.tables) {
            // indexOf always finds the code, because sourceTables() covers the tables of every
            // part.
            code = ours[theirs.indexOf(code)];
        }
        part.filter = both(part.filter, filter);
        map_.parts.push_back(part);
    }
    if (model.population) {
        map_.population = model.population;
        map_.population->table = namesake(model.population->table);
    }
    map_.mayBeEmpty |= model.mayBeEmpty;
    map_.zeroCells.insert(map_.zeroCells.end(), model.zeroCells.begin(), model.zeroCells.end());
    // The last part now belongs to the model, so `rows`, `also` and the like fail until the next
    // `from`.
    inPart_ = false;
}

// "zero rows 12..13 columns x3..x4"
void MapReader::readZero(Statement& statement) {
    // Reads one or more ranges separated by commas. The example above gives the pairs (12,3),
    // (13,3), (12,4) and (13,4).
    const auto numbers = [&](const QString& prefix) {
        std::vector<int> result;
        do {
            std::ranges::copy(statement.range(prefix), std::back_inserter(result));
        } while (statement.take(","));
        return result;
    };
    statement.expect("rows");
    const std::vector<int> rows = numbers({});
    statement.expect("columns");
    for (const int column : numbers("x")) {
        for (const int row : rows) {
            map_.zeroCells.emplace_back(row, column);
        }
    }
}

void MapReader::readExpectation(Statement& statement) {
    static const QHash<QString, QString> kCodeNames{{"category", "类别码"}, {"sponsor", "办别码"},
                                                    {"location", "城乡码"}, {"seat", "县镇所在地码"},
                                                    {"years", "规定年制"},  {"entry", "规定入学年龄"}};
    ConditionParser parser = conditions(statement);
    Expectation expectation;
    do {
        // Peeks before parser.one() uses up the word: a test that begins with `sponsor` is named
        // 办别码 unless `else` gives another name.
        const QString usualName = kCodeNames.value(statement.peek(), "性质码");
        const Condition holds = parser.one();
        expectation.tests.push_back({holds, statement.take("else") ? statement.word() : usualName});
    } while (statement.take(","));
    expectation.when = parser.where();
    if (statement.take("as")) {
        expectation.sourceName = statement.word();
    }
    currentPart(statement).expectations.push_back(expectation);
}

// The reference holds only until the next part is added to map_.parts.
Part& MapReader::currentPart(const Statement& statement) {
    if (!inPart_) {
        statement.fail("此行之前应有 from");
    }
    return map_.parts.back();
}

// Names are looked up from the folder of the map being read, so a model's conditions keep the
// meaning they have in its own folder. The parser holds `this` and must not outlive the reader.
ConditionParser MapReader::conditions(Statement& statement) const {
    return {statement, [this](const QString& name) { return library_.definition(text_.folder, name); }};
}

Map MapReader::finished() const {
    Map map = map_;
    const survey::TableDef& target = table(map.target);
    // A register as target needs a face source, any other target at least one part, whether from
    // `from` or `like`.
    if (target.family != survey::Family::Comprehensive ||
        (target.isRegister() ? map.faceSource.isEmpty() : map.parts.empty())) {
        text_.header.fail("应为综表，且面表有 face，其他综表有 from 或 like");
    }
    for (Part& part : map.parts) {
        finish(part);
    }
    for (const auto& [row, column] : map.zeroCells) {
        if (row < 1 || column < 1 || row > target.rowCount() || column > target.columnCount()) {
            text_.header.fail(QString("零值单元 行%1 x%2 超出范围").arg(row).arg(column));
        }
    }
    if (map.population &&
        std::max(map.population->all, map.population->girls) > table(map.population->table).columnCount()) {
        text_.header.fail(QString("%1 没有该列").arg(map.population->table));
    }

    // Only tables of the target's kind count as its own. A map that reads none of them may be
    // empty, and its no-data line then names all its tables.
    QStringList ownSources = map.sourceTables();
    ownSources.removeIf([&](const QString& code) { return table(code).kind != target.kind; });
    map.mayBeEmpty |= ownSources.isEmpty();
    if (map.titleCode.isEmpty()) {
        map.titleCode = map.target.toUpper();
    }
    if (map.noDataLine.isEmpty()) {
        map.noDataLine = lines::noData((ownSources.isEmpty() ? map.sourceTables() : ownSources).join(' '));
    }
    return map;
}

void MapReader::finish(Part& part) const {
    for (const QString& code : part.source.tables) {
        if (table(code).family != survey::Family::School) {
            text_.header.fail(QString("%1 不是学校基表").arg(code));
        }
    }
    const survey::TableDef& source = table(part.source.tables.front());
    const survey::TableDef& target = table(map_.target);
    // A school list or register offers row 1 and no columns. Its column feeds can therefore only
    // count records (figure 0), and leaving them out fails if the target has columns.
    const bool schoolsOnly = part.source.schoolList || source.isRegister();
    part.rows =
        finishFeeds(part.rows, schoolsOnly ? 1 : source.rowCount(), target.rowCount(), source.code + " 的行");
    part.columns = finishFeeds(part.columns, schoolsOnly ? 0 : source.columnCount(), target.columnCount(),
                               source.code + " 的列");
    // Adding up codes would give a meaningless figure, so such a column needs a test to count by.
    // This runs after finishFeeds, which has held the number against the column count before it
    // serves as an index.
    for (const Feed& feed : part.columns) {
        const Figure& figure = feed.figure;
        if (figure.number != Figure::kRecords && !figure.counted &&
            source.columns[figure.number - 1].answer) {
            text_.header.fail(QString("%1 的 x%2 是代码，只能计数").arg(source.code).arg(figure.number));
        }
    }
    for (const QString& field : fieldsRead(part)) {
        if (field != "bh" && !source.hasField(field)) {
            text_.header.fail(QString("%1 没有字段 %2").arg(source.code, field));
        }
    }
    for (Expectation& expectation : part.expectations) {
        // A given name survives only if it is the source's code in other letter case. One
        // inherited through `like` for an exchanged table thus gives way to the new code in
        // capitals.
        if (expectation.sourceName.toLower() != source.code) {
            expectation.sourceName = source.code.toUpper();
        }
    }
}

// Without feeds, source and target must have equally many rows or columns, which are then matched
// one to one: 12 and 12 give 1 to 1 up to 12 to 12, while 12 and 13 fail. With feeds the counts
// may differ, and only numbers beyond either end are refused.
std::vector<Feed> MapReader::finishFeeds(std::vector<Feed> feeds, int sourceCount, int targetCount,
                                         const QString& what) const {
    if (feeds.empty()) {
        if (sourceCount != targetCount) {
            text_.header.fail(
                QString("%1有 %2 个，综表有 %3 个").arg(what).arg(sourceCount).arg(targetCount));
        }
        for (int number = 1; number <= targetCount; ++number) {
            feeds.push_back({number, {number, {}}, 1, {}});
        }
    }
    for (const Feed& feed : feeds) {
        if (feed.figure.number > sourceCount || feed.target > targetCount) {
            text_.header.fail(
                QString("%1 %2 到综表的 %3 超出范围").arg(what).arg(feed.figure.number).arg(feed.target));
        }
    }
    return feeds;
}

const survey::TableDef& MapReader::table(const QString& code) const {
    const survey::TableDef* found = survey::findTable(code);
    if (!found) {
        text_.header.fail(QString("没有名为 %1 的表").arg(code));
    }
    return *found;
}

}  // namespace morvel::sum
