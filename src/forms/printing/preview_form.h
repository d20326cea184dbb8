// The print preview.
#pragma once

#include "forms/form.h"
#include "reports/document.h"

class QScrollArea;

namespace morvel::forms {

class PageView;

// Shows a document page by page, and prints it on request. Only the page in view is ever painted.
class PreviewForm : public Form {
public:
    PreviewForm(Desk& desk, const reports::Document& document);

private:
    void turnTo(int page);

    const reports::Document& document_;
    QScrollArea* scroller_;
    PageView* view_;
    QLabel* position_;
    QList<QPushButton*> backwards_;
    QList<QPushButton*> forwards_;
};

}  // namespace morvel::forms
