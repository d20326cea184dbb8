// The one exception of the program. Its message is for the clerk: Chinese, naming the table or file and
// what to do next.
#pragma once

#include <QString>
#include <stdexcept>

namespace morvel {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace morvel
