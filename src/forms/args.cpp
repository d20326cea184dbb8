/*
 * Reads arguments through one template, which text() and flag() call with the type they expect and
 * its name for the error.
 */
#include "forms/args.h"

#include "store/error.h"

namespace morvel::forms {
namespace {

template <class T>
T valueAt(const std::vector<Args::Value>& values, size_t index, const QString& type) {
    // A negative index, turned into size_t, is huge and ends here too.
    if (index >= values.size()) {
        return T{};
    }
    if (const T* value = std::get_if<T>(&values[index])) {
        return *value;
    }
    // Index 0 is reported as 第 1 个参数.
    throw Error(QString("第 %1 个参数应为%2。").arg(index + 1).arg(type));
}

}  // namespace

bool Args::isFlag(int index) const {
    return index < size() && std::holds_alternative<bool>(values_[index]);
}

QString Args::text(int index) const {
    return valueAt<QString>(values_, index, "文字");
}

bool Args::flag(int index) const {
    return valueAt<bool>(values_, index, "逻辑值");
}

}  // namespace morvel::forms
