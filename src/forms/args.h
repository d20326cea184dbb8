// The arguments that a form or program is given.
#pragma once

#include <QString>
#include <initializer_list>
#include <variant>
#include <vector>

namespace morvel::forms {

// The arguments of a form or program: texts and logicals, counted from 0. One that was not passed reads as
// empty or false; one of the other type is an Error.
//
//     desk.run("bchkpxj2", {true, false});
//     const bool allUnits = args.flag(1);
class Args {
public:
    using Value = std::variant<QString, bool>;

    Args() = default;
    Args(std::initializer_list<Value> values) : values_(values) {}

    void append(Value value) { values_.push_back(std::move(value)); }
    int size() const { return static_cast<int>(values_.size()); }

    bool isFlag(int index) const;
    QString text(int index) const;
    bool flag(int index) const;

private:
    std::vector<Value> values_;
};

}  // namespace morvel::forms
