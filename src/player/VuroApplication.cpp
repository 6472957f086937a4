#include "player/VuroApplication.h"

#include <QFont>
#include <exception>

#include "player/Dialogs.h"
#include "player/Texts.h"

std::string errorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

void registerFontSubstitutions() {
    QFont::insertSubstitutions("黑体", {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans"});
    QFont::insertSubstitutions("宋体",
                               {"Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Micro Hei"});
    QFont::insertSubstitutions("MS Sans Serif",
                               {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC"});
}

VuroApplication::VuroApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("vuro");
    // No display name: the platform would append it to every window's and box's caption, and
    // the captions are to read exactly as designed. The task bar shows the window's caption.
    setQuitOnLastWindowClosed(true);
    registerFontSubstitutions();
}

void VuroApplication::reportError(const std::string& message) {
    const QString text = QString::fromStdString(errorBoxText(message));
    if (errorReporter) {
        errorReporter(text);
    } else {
        QtDialogs().errorBox(text);
    }
}

// The box is shown from here, before the next event is handled; its own modal loop keeps
// timers and notifications going, as the rest of the window expects.
bool VuroApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(e.what());
    } catch (...) {
        reportError("Unknown error");
    }
    return true;
}

void reportUncaughtError(const std::string& message) {
    if (auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance())) {
        app->reportError(message);
    } else {
        QtDialogs().errorBox(QString::fromStdString(errorBoxText(message)));
    }
}
