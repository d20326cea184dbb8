// The lines of one check, kept until those of the checks before it are in the message list. However many
// there are, only a few lie in memory; the others wait in a scratch file of temp, which the next start
// removes if the run is killed.
#pragma once

#include <QTemporaryFile>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "survey/message_list.h"
#include "survey/root.h"

namespace morvel::check {

class Findings {
public:
    explicit Findings(const survey::Root& root) : root_(&root) {}

    void add(std::string_view gbkLine);
    void moveTo(survey::MessageList& messages);

private:
    void setAside();
    void require(bool done) const;

    const survey::Root* root_;
    std::string batch_;  // each line behind two bytes that give its length
    std::unique_ptr<QTemporaryFile> file_;
    std::vector<std::size_t> batchSizes_;  // of the batches in the file
};

}  // namespace morvel::check
