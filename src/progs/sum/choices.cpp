/*
 * Keeps the choices as text settings of the session, replaces a number that is out of range when
 * it is read, and tests units against the stored condition.
 */
#include "progs/sum/choices.h"

#include <algorithm>

#include "survey/session.h"

namespace morvel::sum {

bool UnitCondition::admits(const QString& unit, const QString& attributeCode) const {
    for (int flag = 0; flag < attributes.size(); ++flag) {
        // A flag beyond the end of the code counts as not set: "1-0" admits the code "10".
        const bool isSet = flag < attributeCode.size() && attributeCode[flag] == '1';
        if (attributes[flag] != kAny && isSet != (attributes[flag] == '1')) {
            return false;
        }
    }
    return unit.startsWith(areaPrefix);
}

UnitCondition Choices::condition() const {
    const QString text = session_.setting("tjcode");
    // An unset condition gives two empty parts, which admit every unit.
    return {text.section('/', 0, 0), text.section('/', 1)};
}

void Choices::setCondition(const UnitCondition& condition) {
    session_.setSetting("tjcode", condition.areaPrefix + '/' + condition.attributes);
}

int Choices::storedNumber(const QString& name, int last) const {
    const int number = session_.setting(name).toInt();
    if (number >= static_cast<int>(survey::Level::Province) && number <= last) {
        return number;
    }
    // A county user, level 4, gets 5; a township user, already at 5, stays there.
    return std::min(static_cast<int>(session_.userLevel()) + 1, static_cast<int>(survey::Level::Township));
}

void Choices::store(const QString& name, int number) {
    session_.setSetting(name, QString::number(number));
}

}  // namespace morvel::sum
