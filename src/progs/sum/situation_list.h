// A kind's basic-situation list jbqk<kf>: each school's main figures in one record, under the subtotal of its
// group. What the figures are is declared in data/<kind folder>/situation.toml (see docs/spreadsheets.md).
//
//     const SituationList list(survey::kind("zz"));
//     list.generate(session);
//     for (RecordView row : session.store().open(list.path())) show(row.text("xxmc"), row.number("xs"));
#pragma once

#include "survey/figure.h"

namespace morvel::survey {
class Session;
}

namespace morvel::sum {

class SituationList {
public:
    // The captions of neighbouring figures, under one heading.
    struct Group {
        QString heading;
        QStringList captions;
    };

    static bool existsFor(const survey::Kind& kind);

    explicit SituationList(const survey::Kind& kind);

    QString code() const { return "jbqk" + kind_.folder; }
    QString path() const { return kind_.localFolder() + "/" + code(); }
    const QString& title() const { return title_; }
    // The row of its workbook, from 1, that takes the first record.
    int firstRow() const { return firstRow_; }
    const std::vector<Group>& groups() const { return groups_; }

    // xxmc, the number of schools xs, and the figures x1, x3, x4 and so on: there is no x2.
    store::Schema schema() const;

    // Rewrites the list, grouped as the user chose, and reports in a message list of its own.
    void generate(survey::Session& session) const;

private:
    const survey::Kind& kind_;
    QString title_;
    int firstRow_;
    std::vector<Group> groups_;
    std::vector<survey::Figure> figures_;
};

}  // namespace morvel::sum
