/*
 * Chooses the face from an override and the system's UI languages, then installs or removes the
 * English catalogue. installLanguage keeps at most one translator in a file-level pointer and
 * records the result in shown, which shownLanguage reports. Each call first removes the translator
 * installed before, so a repeated call replaces the catalogue rather than adding another.
 */
#include "player/Language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <optional>

#include "player/Logging.h"

namespace {

// Owns the translator the application holds; it is removed from the application before it is reset
// or replaced.
std::unique_ptr<QTranslator> installed;
Language shown = Language::Chinese;

// What a UI language says about the face: Chinese, English, or nothing (another language).
std::optional<Language> faceOf(const QString& uiLanguage) {
    const QString name = uiLanguage.toLower();
    // Case is folded first, so "C", "POSIX" or "ZH_cn" match too; the C/POSIX locale counts as
    // Chinese.
    if (name == "c" || name == "posix" || name.startsWith("c.") || name == "zh" ||
        name.startsWith("zh-") || name.startsWith("zh_")) {
        return Language::Chinese;
    }
    if (name == "en" || name.startsWith("en-") || name.startsWith("en_")) return Language::English;
    return std::nullopt;
}

}  // namespace

Language chooseLanguage(const QStringList& uiLanguages, const QString& override) {
    if (override == "zh") return Language::Chinese;
    if (override == "en") return Language::English;
    for (const QString& language : uiLanguages) {
        if (const auto face = faceOf(language)) return *face;
    }
    // An empty list is what a process without any locale variable sees: the C locale.
    return uiLanguages.isEmpty() ? Language::Chinese : Language::English;
}

Language chooseLanguage() {
    return chooseLanguage(QLocale::system().uiLanguages(), qEnvironmentVariable("VURO_LANG"));
}

QStringList catalogueFolders() {
    return {QCoreApplication::applicationDirPath() + "/../share/vuro/translations",
            QStringLiteral(VURO_BUILD_TRANSLATIONS)};
}

Language installLanguage(Language language, const QStringList& folders) {
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // Reset before any load, so a failed English load leaves Chinese rather than a stale English.
    shown = Language::Chinese;
    if (language == Language::Chinese) return shown;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        // The first folder that loads wins; later folders are tried only when earlier ones fail.
        if (translator->load("vuro_en", folder)) {
            QCoreApplication::installTranslator(translator.get());
            installed = std::move(translator);
            shown = Language::English;
            return shown;
        }
    }
    qCWarning(lcPlayer, "no English catalogue (vuro_en.qm) in %s: the interface stays Chinese",
              qPrintable(folders.join(", ")));
    return shown;
}

Language shownLanguage() { return shown; }
