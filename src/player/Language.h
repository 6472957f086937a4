// Which face the player shows: the design's Chinese one, or English for users who do not read
// Chinese. The Chinese texts in the code are the source texts; English comes from the catalogue
// vuro_en.qm, and the skin pictures with English captions are chosen together with it.
//
// Threads: the GUI thread, before the main window is built.
#pragma once

#include <QString>
#include <QStringList>

enum class Language { Chinese, English };

// The face for these UI languages (most wanted first, as QLocale::uiLanguages() lists them) and
// the value of VURO_LANG ("zh" or "en" decide; anything else is ignored). The first language
// that is Chinese, English or the C/POSIX locale decides; a list of other languages only (no
// catalogue of theirs exists) gets English.
Language chooseLanguage(const QStringList& uiLanguages, const QString& override);
// The same for this process: QLocale::system().uiLanguages() (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) and the environment's VURO_LANG.
Language chooseLanguage();

// Where the English catalogue is looked for: beside the installed program
// (<prefix>/share/vuro/translations), then in the build tree.
QStringList catalogueFolders();

// Loads the catalogue of `language` from the first of `folders` that has it and installs it in
// the application, replacing one installed before. Returns the face now shown: Chinese when the
// English catalogue cannot be found or read (a warning says so), so that texts and pictures
// never mix two languages.
Language installLanguage(Language language, const QStringList& folders = catalogueFolders());

// The face installed last (Chinese until installLanguage has installed English).
Language shownLanguage();
