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
    ~ReceiveForm() override;

    void opened() override;

private:
    void list();
    void fill();
    void tickAll(bool ticked);
    void judgeTicks();
    void receive();

    exchange::Intake intake_;
    std::optional<exchange::Listing> listing_;
    bool filling_ = false;
    PlaceOptions* place_;
    ListGrid* grid_;
    QLabel* count_;
};

}  // namespace morvel::forms
