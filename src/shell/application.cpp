/*
 * Sets up the Qt application and turns exceptions that escape an event into text for the user. The
 * constructor prepares the allocator, locale, translators and style; afterwards events pass
 * through notify(), which gives what it catches to describe() and the result to the handler.
 */
#include "shell/application.h"

#include <malloc.h>

#include <QLibraryInfo>

#include "forms/look.h"
#include "store/error.h"
#include "survey/built_in.h"

namespace morvel::shell {

QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.message();
    } catch (const std::bad_alloc&) {
        // Must be caught ahead of std::exception, its base class, which would otherwise take it.
        return "内存不足，操作未能完成。请关闭其他程序后再试。";
    } catch (const std::exception& error) {
        return QString("操作未能完成，系统内部出错（%1）。").arg(error.what());
    } catch (...) {
        return "操作未能完成，系统内部出错。";
    }
}

QString MissingQtTexts::translate(const char* context, const char* sourceText, const char*, int) const {
    static const QHash<QByteArray, QString> fileTypes{
        {"Drive", "驱动器"}, {"Folder", "文件夹"}, {"Shortcut", "快捷方式"}, {"Unknown", "未知"}};
    // A null string tells Qt to go on to the next translator.
    return qstrcmp(context, "QAbstractFileIconProvider") == 0 ? fileTypes.value(sourceText) : QString();
}

void returnFreedMemory() {
    constexpr int kMegabyte = 1 << 20;
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, kMegabyte);
    mallopt(M_TRIM_THRESHOLD, 2 * kMegabyte);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    returnFreedMemory();
    setApplicationName("Morvel");
    setDesktopFileName("morvel");
    setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (translator_.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&translator_);
    }
    // Qt asks the translator installed last first, so this one comes before Qt's own translations.
    installTranslator(&missing_);
    forms::look::apply(survey::builtInFile("graphics/morvel.qss"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    const bool painting = event->type() == QEvent::Paint;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!handler_) {
            // Until onStrayFailure() has set a handler, the exception goes on to the caller.
            throw;
        }
        handler_(describe(std::current_exception()), painting);
        return true;
    }
}

}  // namespace morvel::shell
