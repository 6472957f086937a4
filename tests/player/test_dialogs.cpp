// The real boxes, headless: while one is open, timers and calls go on, and a handler that asks for
// another box then must not open it inside the first one's loop.
#include <QMessageBox>
#include <QTimer>

#include "PlayerHarness.h"

namespace {

std::vector<QMessageBox*> visibleBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

}  // namespace

// A flood of requests made from inside the open box's loop (as 200 failing remote-control calls
// make them) gives no second box at the same time: the distinct messages follow one by one once
// the first is closed, and an input box asked for meanwhile reads as cancelled.
TEST(OneBoxAtATime, BoxesAskedForWhileOneIsOpenFollowItOneByOne) {
    QtDialogs dialogs;
    constexpr int kFlood = 200;
    int ran = 0;
    bool flooded = false;
    size_t most = 0;
    QString typed = "not asked";
    std::vector<QString> shown;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::vector<QMessageBox*> boxes = visibleBoxes();
        most = std::max(most, boxes.size());
        if (boxes.empty()) return;
        if (!flooded) {
            flooded = true;
            for (int i = 0; i < kFlood; ++i)
                QTimer::singleShot(0, [&, i] {
                    ++ran;
                    if (i % 2)
                        dialogs.errorBox("B");
                    else
                        dialogs.messageDialog("A");
                });
            QTimer::singleShot(0, [&] {
                ++ran;
                typed = dialogs.inputBox("caption", "prompt", "the default");
            });
            return;
        }
        if (ran < kFlood + 1) return;
        shown.push_back(boxes.back()->text());
        boxes.back()->done(0);
    });
    poll.start();
    dialogs.messageDialog("first");
    EXPECT_EQ(shown, (std::vector<QString>{"first", "A", "B"}));
    EXPECT_EQ(most, 1u);
    EXPECT_EQ(typed, "the default");
    EXPECT_FALSE(QtDialogs::boxOpen());
}

VURO_PLAYER_TEST_MAIN()
