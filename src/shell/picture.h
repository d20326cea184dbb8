// A widget that shows one of the program's drawings.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace morvel::shell {

// One of our drawings, sharp at any size: it covers the widget, keeping its proportions and its lower edge.
class Picture : public QWidget {
public:
    explicit Picture(const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    void setName(const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QPixmap rendered_;
};

}  // namespace morvel::shell
