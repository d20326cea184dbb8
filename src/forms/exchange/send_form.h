// The form of a report-up.
#pragma once

#include <optional>

#include "forms/form.h"
#include "progs/exchange/sending.h"

namespace morvel::forms {

class PlaceOptions;

// Shows what a sending holds, and writes it to 上报 or drive A:.
class SendForm : public Form {
public:
    // `gather` is tried at once; if there is nothing fit to send, the form says why and cannot send.
    SendForm(Desk& desk, const QString& caption, const std::function<exchange::Sending()>& gather);

private:
    void describe();
    void send();

    std::optional<exchange::Sending> sending_;
    PlaceOptions* place_ = nullptr;
};

}  // namespace morvel::forms
