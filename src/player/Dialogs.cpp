#include "player/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "player/FileNames.h"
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

std::optional<std::vector<std::string>> QtDialogs::openFiles(QWidget* parent,
                                                             const OpenDialogRequest& request) {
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
    QMessageBox box(icon, caption, displayLines(text), QMessageBox::NoButton, owner);
    box.addButton(QCoreApplication::translate("Dialogs", "OK"), QMessageBox::AcceptRole);
    box.exec();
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
