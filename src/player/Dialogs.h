// The framework dialogs the handlers use. Behind an interface so that tests can answer them
// without a person; QtDialogs shows the real ones.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// Options of the file-open dialog, as the handlers set them.
enum OpenOption : unsigned {
    ofHideReadOnly = 1u << 0,
    ofNoChangeDir = 1u << 1,
    ofAllowMultiSelect = 1u << 2,
    ofEnableSizing = 1u << 3,
    ofPathMustExist = 1u << 4,
    ofFileMustExist = 1u << 5,
    ofNoNetworkButton = 1u << 6,
    ofOldStyleDialog = 1u << 7,
    ofNoDereferenceLinks = 1u << 8,
    ofDontAddToRecent = 1u << 9,
};

constexpr unsigned kStandardOpenOptions =
    ofHideReadOnly | ofNoChangeDir | ofAllowMultiSelect | ofEnableSizing;
constexpr unsigned kChooserOpenOptions = ofHideReadOnly | ofNoChangeDir | ofAllowMultiSelect |
                                         ofPathMustExist | ofFileMustExist | ofNoNetworkButton |
                                         ofOldStyleDialog | ofNoDereferenceLinks | ofEnableSizing |
                                         ofDontAddToRecent;

// What the open dialog is shown with. Filter is "description|pattern|description|pattern...".
struct OpenDialogRequest {
    QString title;
    QString filter;
    unsigned options = kStandardOpenOptions;
    std::string fileName;  // pre-filled: the last confirmed choice
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // The chosen files as full paths (byte strings) in the dialog's order; nullopt when cancelled.
    virtual std::optional<std::vector<std::string>> openFiles(QWidget* parent,
                                                              const OpenDialogRequest& request) = 0;
    // OK gives the field's text (at most 255 characters); Cancel gives the default.
    virtual QString inputBox(const QString& caption, const QString& prompt,
                             const QString& defaultText) = 0;
    // One OK button, captioned with the application title.
    virtual void messageDialog(const QString& text) = 0;
    // Owned by the main window, information icon, OK. Lines are separated by a lone CR.
    virtual void informationBox(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The program-wide error box: error icon, OK, captioned with the application title.
    virtual void errorBox(const QString& text) = 0;
};

// The real boxes, never more than one at a time (see Dialogs.cpp): a message box asked for while
// one is open waits until it closes, and an input box or file dialog then reads as cancelled.
class QtDialogs : public Dialogs {
  public:
    // Whether a box of the program is open now.
    static bool boxOpen();

    std::optional<std::vector<std::string>> openFiles(QWidget* parent,
                                                      const OpenDialogRequest& request) override;
    QString inputBox(const QString& caption, const QString& prompt,
                     const QString& defaultText) override;
    void messageDialog(const QString& text) override;
    void informationBox(QWidget* owner, const QString& caption, const QString& text) override;
    void errorBox(const QString& text) override;
};

// Qt's name-filter list for a filter text of the form "description|pattern|...".
QStringList qtNameFilters(const QString& filter);

// Message texts separate lines with a lone CR; Qt's boxes want LF.
QString displayLines(const QString& text);
