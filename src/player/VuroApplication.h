// The application object: the title, the font substitutions the skin's fonts need, and the
// program-wide error box for errors that no handler catches.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

class VuroApplication : public QApplication {
    Q_OBJECT
  public:
    VuroApplication(int& argc, char** argv);

    // Shows the error box; by default the real one. Tests put a recorder here.
    std::function<void(const QString& text)> errorReporter;

    // Reports an error that escaped a handler, then lets the program go on.
    void reportError(const std::string& message);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The message as the error box shows it: a full stop is added when the last byte sorts after '.'.
std::string errorBoxText(const std::string& message);

// Maps the skin's font names to installed faces.
void registerFontSubstitutions();

// Reports an error that escaped a handler through the running VuroApplication (or a plain error
// box when there is none).
void reportUncaughtError(const std::string& message);

// Every handler the toolkit calls runs through this: an error ends the handler and is shown in
// the error box, and the program goes on with whatever the handler changed before it.
template <class Handler>
void runHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportUncaughtError(e.what());
    } catch (...) {
        reportUncaughtError("Unknown error");
    }
}
