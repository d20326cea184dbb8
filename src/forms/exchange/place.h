// Where a sending goes and a receiving comes from: an exchange folder or drive A:.
#pragma once

#include <QString>
#include <optional>

#include "forms/option_group.h"

namespace morvel::forms {

class Desk;

// The folder that stands for drive A:: MORVEL_DRIVE_A, or else one that the user picks now.
std::optional<QString> driveA(Desk& desk);

// The choice between an exchange folder of the install root and drive A:.
class PlaceOptions : public OptionGroup {
public:
    // `folder` is "上报" or "接收"; `changed` is called after the user has chosen.
    PlaceOptions(
        Desk& desk, const QString& folder, std::function<void()> changed = [] {});

    // The real path of the chosen place.
    const QString& path() const { return path_; }

private:
    QString path_;
};

}  // namespace morvel::forms
