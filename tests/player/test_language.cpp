// The two faces. Which one the user's languages choose (from the list alone, and from the
// environment as a started program sees it); then one window in each face, read where the user
// reads it: menu, hints, displays, boxes and pictures.
#include <QFontMetrics>
#include <QMenu>
#include <QProcess>

#include "PlayerHarness.h"
#include "player/Language.h"
#include "player/SkinPictures.h"
#include "player/Texts.h"

namespace {

const char* nameOf(Language language) { return language == Language::English ? "en" : "zh"; }

TEST(LanguageChoice, TheFirstChineseOrEnglishLanguageDecidesAndVuroLangOverrides) {
    struct Case {
        QStringList uiLanguages;
        QString override;
        Language face;
    };
    const Case cases[] = {
        {{"zh-CN", "zh-Hans-CN", "zh"}, "", Language::Chinese},
        {{"zh-TW", "zh-Hant-TW"}, "", Language::Chinese},
        {{"zh_HK"}, "", Language::Chinese},
        {{"C"}, "", Language::Chinese},
        {{"POSIX"}, "", Language::Chinese},
        {{}, "", Language::Chinese},
        {{"en-US", "en-Latn-US", "en"}, "", Language::English},
        {{"en-GB"}, "", Language::English},
        {{"de-DE", "de-Latn-DE", "de"}, "", Language::English},
        {{"ja-JP"}, "", Language::English},
        // Someone who reads French first and Chinese second has no French catalogue.
        {{"fr-FR", "fr", "zh-CN", "zh"}, "", Language::Chinese},
        {{"de", "en", "zh"}, "", Language::English},
        {{"de-DE"}, "zh", Language::Chinese},
        {{"zh-CN"}, "en", Language::English},
        {{"C"}, "en", Language::English},
        // Neither "zh" nor "en": the languages decide.
        {{"zh-CN"}, "fr", Language::Chinese},
        {{"de-DE"}, "EN", Language::English},
        {{"en-US"}, "", Language::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.uiLanguages.join(",") + " VURO_LANG=" + c.override).toStdString());
        EXPECT_STREQ(nameOf(chooseLanguage(c.uiLanguages, c.override)), nameOf(c.face));
    }
}

// The choice as a started program makes it, from its environment: this test program started
// again with --print-language and only the variables of the case.
TEST(LanguageChoice, TheEnvironmentChoosesAsLocaleVariablesDo) {
    struct Case {
        QStringList variables;
        const char* face;
    };
    const Case cases[] = {
        {{"LANG=zh_CN.UTF-8"}, "zh"},
        {{"LANG=zh_TW.UTF-8"}, "zh"},
        {{"LANG=C"}, "zh"},
        {{"LANG=C.UTF-8"}, "zh"},
        {{}, "zh"},
        {{"LANG=en_US.UTF-8"}, "en"},
        {{"LANG=de_DE.UTF-8"}, "en"},
        {{"LANG=de_DE.UTF-8", "LANGUAGE=zh_CN:de"}, "zh"},
        {{"LANG=zh_CN.UTF-8", "LC_ALL=de_DE.UTF-8"}, "en"},
        {{"LANG=de_DE.UTF-8", "LC_ALL=C"}, "zh"},
        {{"LANG=de_DE.UTF-8", "VURO_LANG=zh"}, "zh"},
        {{"LANG=zh_CN.UTF-8", "VURO_LANG=en"}, "en"},
        {{"LANG=C.UTF-8", "VURO_LANG=en"}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variables.join(" ").toStdString());
        QProcess child;
        QProcessEnvironment env;
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const QString& variable : c.variables)
            env.insert(variable.section('=', 0, 0), variable.section('=', 1));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--print-language"});
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.readAllStandardOutput().trimmed().toStdString(), c.face);
    }
}

// What one face shows: the texts looked for, in the order the test reads them.
struct FaceCase {
    Language language;
    const char* caption;
    const char* receiveItem;
    const char* heading;
    const char* playHint;
    const char* loopOnHint;
    const char* volumeTip;
    const char* position;
    const char* openFailed;
    const char* dialogTitle;
    const char* filter;
    const char* receiveCaption;
    const char* versionBox;
};

const FaceCase kFaces[] = {
    {Language::Chinese, "VURO媒体播放器--复活 v0.26版", "接收", "功能菜单", "播放曲目", "停止循环",
     "调节音量", "当前 0:0:0", "有错误，媒体格式不对或路径不对", "选择媒体文件...", "所有文件|*.*",
     "请输入对方IP地址", "VURO媒体播放器Ⅱv0.26\rrarivadari.26 VARIVARODO"},
    {Language::English, "VURO Media Player -- Revived, v0.26", "Receive", "Functions", "Play",
     "Stop looping", "Volume", "Now 0:0:0", "Error: the media format or the path is wrong",
     "Choose Media Files...", "All files|*.*", "Enter the Other Player's IP Address",
     "VURO Media Player Ⅱ v0.26\rrarivadari.26 VARIVARODO"},
};

class FaceTest : public PlayerTest, public ::testing::WithParamInterface<FaceCase> {
  protected:
    void SetUp() override {
        ASSERT_EQ(installLanguage(GetParam().language), GetParam().language)
            << "the catalogue was not found in " << catalogueFolders().join(", ").toStdString();
        start();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        PlayerTest::TearDown();
        installLanguage(Language::Chinese);
    }
    void hover(int x, int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y),
                         window->mainboard->mapToGlobal(QPointF(x, y)), Qt::NoButton, {}, {});
        QApplication::sendEvent(window->mainboard, &move);
    }
    static QPoint inside(RegionId id) {
        const HotRegion& r = control(id).region;
        return {r.x.after + 1, r.y.after + 1};
    }
};

TEST_P(FaceTest, TheWindowReadsInItsFace) {
    const FaceCase& face = GetParam();
    EXPECT_EQ(window->windowTitle().toStdString(), face.caption);
    EXPECT_EQ(window->N_Receive->text().toStdString(), face.receiveItem);
    EXPECT_EQ(window->N1->text().toStdString(), face.heading);
    EXPECT_EQ(window->ProgressBar1->toolTip().toStdString(), face.volumeTip);
    EXPECT_EQ(window->OD.Title.toStdString(), face.dialogTitle);
    EXPECT_EQ(window->OD.Filter.toStdString(), face.filter);
    window->N_Receive->trigger();  // cancelled: nothing is sent
    ASSERT_EQ(dialogs.inputCaptions.size(), 1u);
    EXPECT_EQ(dialogs.inputCaptions[0].toStdString(), face.receiveCaption);
    window->showhintClick();
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(dialogs.informations[0].second.toStdString(), face.versionBox);

    const QPoint play = inside(RegionId::Play);
    hover(play.x(), play.y());
    EXPECT_EQ(window->showhint->text().toStdString(), face.playHint);
    engine->run(PlayerCommand::ToggleLoop);
    const QPoint loop = inside(RegionId::Loop);
    hover(loop.x(), loop.y());
    EXPECT_EQ(window->showhint->text().toStdString(), face.loopOnHint);

    // A track that opens shows its position; one that does not is told in the face's words.
    mci.lengths = {{"/m/a.mp3", 1000}};
    setList({"/m/a.mp3", "/m/missing.mp3"});
    engine->run(PlayerCommand::Play);
    tick();
    tick();
    EXPECT_EQ(label(window->Label3), face.position);
    engine->run(PlayerCommand::Next);
    for (int i = 0; i < 4 && dialogs.messages.empty(); ++i) tick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].toStdString(), face.openFailed);

    // The pictures are the face's own: the English ones differ from the design's.
    const QImage shown = window->mainboard->pixmap().toImage();
    installLanguage(Language::Chinese);
    const bool design = shown == skinPicture(SkinPicture::Main, 1).toImage();
    EXPECT_EQ(design, face.language == Language::Chinese);
}

// Every hint fits the status box and every time fits its display, in either face: a text cut at
// the box's edge would hide the end of a word.
TEST_P(FaceTest, HintsAndTimesFitTheirBoxes) {
    const QFontMetrics hintFont(window->showhint->font());
    const int hintRoom = window->showhint->contentsRect().width();
    QStringList hints = {shownText(kLoopOnHint)};
    for (SkinPicture picture : {SkinPicture::Main, SkinPicture::Playlist})
        for (const Control& c : controls(picture)) hints << skinText(c.hint);
    for (const QString& hint : hints)
        EXPECT_LE(hintFont.horizontalAdvance(hint), hintRoom) << hint.toStdString();

    mci.lengths = {{"/m/long.mp3", 35999000}};  // 9:59:59
    setList({"/m/long.mp3"});
    engine->run(PlayerCommand::Play);
    tick();
    mci.current()->position = 35998000;
    tick();
    for (QLabel* time : {window->Label3, window->Label4}) {
        ASSERT_FALSE(time->text().isEmpty());
        EXPECT_LE(QFontMetrics(time->font()).horizontalAdvance(time->text()), time->width())
            << time->text().toStdString();
    }
}

// Without its catalogue the English face is not shown at all: the texts and the pictures both
// stay the design's, rather than English pictures around Chinese words.
TEST(LanguageChoice, WithoutTheCatalogueTheFaceStaysChinese) {
    const QImage design = skinPicture(SkinPicture::Main, 1).toImage();
    EXPECT_EQ(installLanguage(Language::English, {"/nonexistent/translations"}), Language::Chinese);
    EXPECT_EQ(shownLanguage(), Language::Chinese);
    EXPECT_EQ(shownText(kOpenFailedMessage).toStdString(), kOpenFailedMessage);
    EXPECT_EQ(skinPicture(SkinPicture::Main, 1).toImage(), design);
    // A catalogue shown before is taken away too.
    ASSERT_EQ(installLanguage(Language::English), Language::English);
    EXPECT_EQ(installLanguage(Language::English, {"/nonexistent/translations"}), Language::Chinese);
    EXPECT_EQ(shownText(kOpenFailedMessage).toStdString(), kOpenFailedMessage);
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceTest, ::testing::ValuesIn(kFaces),
                         [](const auto& info) { return std::string(nameOf(info.param.language)); });

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VuroApplication app(argc, argv);
    if (app.arguments().contains("--print-language")) {
        std::printf("%s\n", nameOf(chooseLanguage()));
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
