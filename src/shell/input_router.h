// How keys and clicks reach the form on top.
#pragma once

#include <QObject>

class QContextMenuEvent;
class QKeyEvent;

namespace morvel::forms {
class Desk;
}

namespace morvel::shell {

class Stage;

// Sees every key and click before any control does: F1 is help everywhere, the form on top gets its function
// and access keys whatever has the focus, and a right click shows its edit menu.
class InputRouter : public QObject {
public:
    InputRouter(forms::Desk& desk, Stage& stage);

    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool routeKey(QKeyEvent& key);
    bool routeRightClick(QWidget& clicked, const QContextMenuEvent& click);

    forms::Desk& desk_;
    Stage& stage_;
};

}  // namespace morvel::shell
