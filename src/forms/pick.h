// The pick forms: one entry of a list, several, or one of a few options.
#pragma once

#include <QStringList>
#include <optional>

// The small forms that ask for a choice. Each returns, with positions in `entries`, once the user has
// pressed "确定" or "退出", and bears the name of the module that is running.
//
//     const auto table = pickOne(desk, {"删除单表", "请选择表：", captions});
//     if (table && desk.confirm("确实要删除吗？")) { ... }
namespace morvel::forms {

class Desk;

// What a pick form shows: its caption, the prompt over the list, the entries and the one that is chosen at
// first.
struct Choice {
    // As the preset of pickMany: every entry is ticked at first.
    static constexpr int kAll = -1;

    QString caption;
    QString prompt;
    QStringList entries;
    int preset = 0;
};

// One of a list, such as a kind's tables.
std::optional<int> pickOne(Desk& desk, const Choice& choice);

// Any number of a list, with "全选" and "全不选". Empty only when the user gave up.
QList<int> pickMany(Desk& desk, const Choice& choice);

// One of a few options, shown as option buttons.
std::optional<int> pickOption(Desk& desk, const Choice& choice);

}  // namespace morvel::forms
