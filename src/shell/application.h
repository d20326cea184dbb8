// The application object, and what the user is told of a failure.
#pragma once

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <functional>

namespace morvel::shell {

// What to tell the user of a failure.
QString describe(const std::exception_ptr& failure);

// The few texts of Qt's own dialogs that its Chinese translations lack.
class MissingQtTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
};

// Has the allocator give back what the program frees: a small block goes back into its arena's free room as
// it is freed, rather than waiting in a fast list; a block of a megabyte or more is mapped on its own; and
// the free room at the end of an arena is given back once it passes two megabytes. The allocator would
// otherwise raise the last two bounds to the largest block freed so far, and the free room at the end of the
// arenas of the receiving list's threads, tens of megabytes, would stay with the program for as long as it
// runs. The application sets it as it starts.
void returnFreedMemory();

// Qt's application, speaking Chinese, with a last net for exceptions that no guard has caught.
class Application : public QApplication {
public:
    // Gets the failure's text, and whether it arose in painting and would so arise again.
    using Handler = std::function<void(const QString& text, bool inPainting)>;

    Application(int& argc, char** argv);

    void onStrayFailure(Handler handler) { handler_ = std::move(handler); }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator translator_;
    MissingQtTexts missing_;
    Handler handler_;
};

}  // namespace morvel::shell
