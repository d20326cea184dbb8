// The workbook of a basic-situation list: its records under the heading of a delivered .xls template.
//
//     const SituationWorkbook workbook(session, list);
//     workbook.copyList();
//     if (isCalcInstalled() && QFile::exists(workbook.templatePath())) workbook.write();
#pragma once

#include "progs/sum/situation_list.h"

namespace morvel::sheets {

class SituationWorkbook {
public:
    SituationWorkbook(survey::Session& session, const sum::SituationList& list)
        : session_(session), list_(list) {}

    // As users know it, "\Morvel\Help\...": the install root has no drive letter here.
    QString shownTemplate() const;
    QString templatePath() const;
    QString path() const;

    // Makes temp\jbqktemp of the list's exported fields. A list that was never generated is empty.
    void copyList() const;
    // Fills the template from that copy. The previous workbook goes to the trash as the new one takes its
    // place; where it cannot go there, it stays and nothing is written.
    void write() const;

private:
    survey::Session& session_;
    const sum::SituationList& list_;
};

// The heading from which the delivered template is made, as an .xlsx workbook.
void writeSituationHeading(const sum::SituationList& list, const QString& path);

}  // namespace morvel::sheets
