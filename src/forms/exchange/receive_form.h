// The form that receives packages.
#pragma once

#include "forms/form.h"
#include "progs/exchange/receiving.h"

class QLabel;

namespace morvel::forms {

class ListGrid;
class PlaceOptions;

// Lists the packages in 接收 or on drive A:, takes the ticked ones after asking, and ends with a report.
class ReceiveForm : public Form {
public:
    ReceiveForm(Desk& desk, const QString& caption, const exchange::Intake& intake);

    void opened() override;

private:
    void list();
    void receive();

    exchange::Intake intake_;
    std::vector<exchange::Offer> offers_;
    PlaceOptions* place_;
    ListGrid* grid_;
    QLabel* count_;
};

}  // namespace morvel::forms
