// A table, read unit by unit for all the checks of a run, so that each figure is fetched and parsed only
// once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "progs/check/unit_cursor.h"
#include "store/figure_reader.h"
#include "survey/session.h"

namespace morvel::check {

class TableWalk {
public:
    // A record of the unit in hand.
    struct Row {
        const char* data;
        int number;           // 0 for a row code that is not two digits
        std::int64_t lowest;  // of its figures and 0
    };

    // Over all units, or those whose code begins with `prefix`.
    TableWalk(const store::Table& table, const survey::TableDef& definition,
              const std::optional<std::string>& prefix);

    const store::Schema& schema() const { return schema_; }
    const store::Field& rowCode() const { return rowCode_; }  // of no width in a register

    // Stands on the first unit from the start, and on none at the end.
    const UnitCursor& units() const { return units_; }
    bool isAt(std::string_view code) const { return units_.size() > 0 && sameBytes(units_.code(), code); }
    // Moves on to the first unit behind `code`, or to the first that is not before it.
    void pass(std::string_view code);
    void reach(std::string_view code);

    // The records of the unit in hand, and the figures of each in hundredths.
    std::span<const Row> rows() {
        if (!parsed_) {
            parse();
        }
        return rows_;
    }
    const std::int64_t* figures(std::size_t row) const { return figures_.data() + row * reader_.room(); }

private:
    void next();
    void parse();

    store::Schema schema_;
    UnitCursor units_;
    store::Field rowCode_;
    store::FigureReader reader_;
    bool parsed_ = false;
    std::vector<Row> rows_;
    std::vector<std::int64_t> figures_;
};

// The tables of one run, each opened when it is first asked for.
class TableWalks {
public:
    // A table of the run, or why it cannot be walked.
    struct Entry {
        std::unique_ptr<TableWalk> walk;
        QString complaint;  // why there is no walk
    };

    // Over the one unit handed over, or else over the units whose codes begin with `area`.
    TableWalks(survey::Session& session, std::optional<std::string> handedOver, std::string area = {})
        : session_(session),
          handedOver_(std::move(handedOver)),
          prefix_(handedOver_ || area.empty() ? handedOver_ : std::move(area)) {}

    survey::Session& session() const { return session_; }
    const std::optional<std::string>& handedOver() const { return handedOver_; }
    const Entry& open(const survey::TableDef& table);

    void pass(std::string_view code);
    void reach(std::string_view code);

private:
    survey::Session& session_;
    std::optional<std::string> handedOver_;
    std::optional<std::string> prefix_;  // of the codes that the walks go over
    std::map<const survey::TableDef*, Entry> entries_;
    std::vector<TableWalk*> walks_;
};

}  // namespace morvel::check
