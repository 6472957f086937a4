// The English catalogue against the sources: lupdate, run again over every file that holds a text
// the user sees, finds no text without a finished English translation, and no translation left
// over from a text that is gone; every translation keeps the placeholders and file patterns of its
// source; and the built vuro_en.qm answers each of them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// One translation as read from the catalogue; the first test takes it as finished only when its
// type attribute is empty.
struct Message {
    QString context, source, translation, type;
};

// The text of the current element, with lupdate's <byte value="xd"/> for bytes XML cannot hold.
QString elementText(QXmlStreamReader& xml) {
    // Reads past the current start element and gathers character data. A byte element adds one
    // character whose code is the hex after the leading letter, so "xd" adds code 13. A byte's own
    // end does not stop the text, since more characters can follow it.
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) text += xml.text();
        if (xml.isStartElement() && xml.name() == u"byte") {
            text += QChar(xml.attributes().value("value").mid(1).toUInt(nullptr, 16));
        }
        if (xml.isEndElement() && xml.name() != u"byte") break;
    }
    return text;
}

// Walks the file flatly: a context name holds for the messages after it, and each message start
// clears the other fields. A message is pushed only when its translation element is read, after
// its source.
std::vector<Message> readCatalogue(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"name") context = elementText(xml);
        if (xml.name() == u"message") message = Message{context, {}, {}, {}};
        if (xml.name() == u"source") message.source = elementText(xml);
        if (xml.name() == u"translation") {
            message.type = xml.attributes().value("type").toString();
            message.translation = elementText(xml);
            messages.push_back(message);
        }
    }
    // A malformed catalogue fails the test, yet the messages read before the error are still
    // returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// The catalogue as lupdate makes it from today's sources, starting from the committed one.
std::vector<Message> updatedCatalogue(const QTemporaryDir& dir) {
    // lupdate rewrites a copy in the temporary folder, so the committed catalogue is left alone.
    // The owner gets write permission in case the copy keeps a read-only mode.
    const QString copy = dir.filePath("vuro_en.ts");
    EXPECT_TRUE(QFile::copy(VURO_COMMITTED_TS, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // With -no-obsolete, lupdate drops texts the sources no longer hold, so the first test finds
    // them missing from the update. The @ argument names a file that lists the sources to scan.
    lupdate.start(VURO_LUPDATE,
                  {"-locations", "none", "-no-obsolete", "-I", VURO_SOURCE_ROOT "/src",
                   "@" VURO_TRANSLATED_SOURCES, "-ts", copy});
    // Two minutes at most. A timeout or a nonzero exit fails the test and shows lupdate's merged
    // output, and the copy is read either way.
    EXPECT_TRUE(lupdate.waitForFinished(120000));
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
    return readCatalogue(copy);
}

std::string describe(const Message& m) {
    return (m.context + ": \"" + m.source + "\" -> \"" + m.translation + "\"").toStdString();
}

QStringList placeholders(const QString& text) {
    // Sorted, so a translation may reorder its markers: "%2 of %1" gives %1, %2. A repeated marker
    // is kept twice, so the counts must match too.
    static const QRegularExpression marker("%\\d+");
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();) found << it.next().captured();
    found.sort();
    return found;
}

// "description|pattern|description|pattern": the patterns, which must not be translated.
QStringList filterPatterns(const QString& text) {
    const QStringList parts = text.split('|');
    QStringList patterns;
    // Patterns sit at the odd positions: "Audio|*.mp3|All|*" gives *.mp3 and *, and a text without
    // a bar gives none.
    for (qsizetype i = 1; i < parts.size(); i += 2) patterns << parts[i];
    return patterns;
}

TEST(Catalogue, EveryTextOfTheSourcesHasAFinishedEnglishTranslation) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Message> updated = updatedCatalogue(dir);
    ASSERT_FALSE(updated.empty());
    for (const Message& m : updated) {
        // A translation that still carries any type, or one left empty, counts as unfinished.
        EXPECT_TRUE(m.type.isEmpty() && !m.translation.isEmpty())
            << "no finished translation (" << m.type.toStdString() << "): " << describe(m)
            << "\n  build the target update_translations and translate it in "
               "translations/vuro_en.ts";
    }
    // A committed text is still used when the update has the same context and source, whatever its
    // translation.
    for (const Message& old : readCatalogue(VURO_COMMITTED_TS)) {
        const bool used = std::any_of(updated.begin(), updated.end(), [&](const Message& m) {
            return m.context == old.context && m.source == old.source;
        });
        EXPECT_TRUE(used) << "translations/vuro_en.ts holds a text the sources no longer have: "
                          << describe(old) << "\n  build the target update_translations";
    }
}

TEST(Catalogue, TranslationsKeepPlaceholdersAndFilePatterns) {
    const std::vector<Message> messages = readCatalogue(VURO_COMMITTED_TS);
    ASSERT_FALSE(messages.empty());
    for (const Message& m : messages) {
        SCOPED_TRACE(describe(m));
        EXPECT_EQ(placeholders(m.translation), placeholders(m.source));
        EXPECT_EQ(filterPatterns(m.translation), filterPatterns(m.source));
        // Carriage returns and line feeds are counted separately, so a translation may move them
        // but may not add or drop any.
        EXPECT_EQ(m.translation.count('\r'), m.source.count('\r'));
        EXPECT_EQ(m.translation.count('\n'), m.source.count('\n'));
    }
}

TEST(Catalogue, TheBuiltCatalogueAnswersEveryText) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(VURO_BUILT_QM));
    for (const Message& m : readCatalogue(VURO_COMMITTED_TS)) {
        // The context and source are passed as UTF-8 bytes, and the answer must equal the
        // committed translation exactly.
        EXPECT_EQ(
            translator.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData()),
            m.translation)
            << describe(m);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
