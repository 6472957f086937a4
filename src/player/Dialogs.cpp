#include "player/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>

#include "player/FileNames.h"
#include "player/Logging.h"
#include "player/Texts.h"

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        result << parts[i] + " (" + patterns + ")";
    }
    return result;
}

QString displayLines(const QString& text) {
    QString shown = text;
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    return shown;
}

namespace {

// A box asked for while another is open, shown when that one closes.
struct WaitingBox {
    QPointer<QWidget> owner;
    bool owned;  // an owner was given: a box whose owner has gone since is not shown
    QMessageBox::Icon icon;
    QString caption, text;
};

// At most one box at a time. Each box runs a loop of its own in which timers, notifications and
// calls from the desktop bus go on being handled; a handler there that asks for a box would open
// it inside the first one's loop, and so on without end (a flood of failing commands overflows
// the stack). Message boxes asked for meanwhile wait and come one after another once the open
// one is closed; a repeat of one already waiting is not shown twice. Boxes that ask the user for
// something read as cancelled: the user never saw them.
struct BoxGate {
    bool open = false;
    std::deque<WaitingBox> waiting;
};

BoxGate& boxGate() {
    static BoxGate gate;
    return gate;
}

// Many more boxes than a person reads one after another; what goes beyond is only logged.
constexpr std::size_t kMostWaitingBoxes = 20;

// Marks a box as open for the life of the scope; the outermost scope shows the waiting ones.
class OpenBox {
  public:
    OpenBox() { boxGate().open = true; }
    ~OpenBox();
};

void execBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, displayLines(text), QMessageBox::NoButton, owner);
    box.addButton(QCoreApplication::translate("Dialogs", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

OpenBox::~OpenBox() {
    BoxGate& gate = boxGate();
    while (!gate.waiting.empty()) {
        const WaitingBox next = gate.waiting.front();
        gate.waiting.pop_front();
        if (next.owned && !next.owner) continue;
        execBox(next.owner, next.icon, next.caption, next.text);
    }
    gate.open = false;
}

}  // namespace

bool QtDialogs::boxOpen() { return boxGate().open; }

std::optional<std::vector<std::string>> QtDialogs::openFiles(QWidget* parent,
                                                             const OpenDialogRequest& request) {
    if (boxOpen()) return std::nullopt;
    const OpenBox marked;
    QFileDialog dialog(parent, request.title);
    dialog.setNameFilters(qtNameFilters(request.filter));
    dialog.setFileMode((request.options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                              : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The filter's own description already names its patterns where it wants them shown.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (request.options & ofNoDereferenceLinks) dialog.setOption(QFileDialog::DontResolveSymlinks);
    if (request.options & ofOldStyleDialog) dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(request.options & ofEnableSizing);
    if (!request.fileName.empty()) {
        dialog.selectFile(displayName(request.fileName));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> files;
    for (const QString& f : dialog.selectedFiles()) files.push_back(fileNameBytes(f));
    if (files.empty()) return std::nullopt;
    return files;
}

QString QtDialogs::inputBox(const QString& caption, const QString& prompt,
                            const QString& defaultText) {
    if (boxOpen()) return defaultText;
    const OpenBox marked;
    QDialog box;
    box.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(prompt, &box));
    auto* edit = new QLineEdit(defaultText, &box);
    edit->setMaxLength(255);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&box);
    buttons->addButton(QCoreApplication::translate("Dialogs", "OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QCoreApplication::translate("Dialogs", "Cancel"),
                       QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        box.move(screen->geometry().center() - box.rect().center());
    }
    return box.exec() == QDialog::Accepted ? edit->text() : defaultText;
}

namespace {
void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    BoxGate& gate = boxGate();
    if (gate.open) {
        const bool repeat = std::any_of(gate.waiting.begin(), gate.waiting.end(), [&](auto& b) {
            return b.icon == icon && b.caption == caption && b.text == text;
        });
        if (repeat) return;
        if (gate.waiting.size() >= kMostWaitingBoxes) {
            qCInfo(lcPlayer, "message not shown, too many waiting: %s", qUtf8Printable(text));
            return;
        }
        gate.waiting.push_back({owner, owner != nullptr, icon, caption, text});
        return;
    }
    const OpenBox marked;
    execBox(owner, icon, caption, text);
}
}  // namespace

void QtDialogs::messageDialog(const QString& text) {
    showBox(nullptr, QMessageBox::NoIcon, shownText(kApplicationTitle), text);
}

void QtDialogs::informationBox(QWidget* owner, const QString& caption, const QString& text) {
    showBox(owner, QMessageBox::Information, caption, text);
}

void QtDialogs::errorBox(const QString& text) {
    showBox(nullptr, QMessageBox::Critical, shownText(kApplicationTitle), text);
}
