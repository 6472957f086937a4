// The sequencer: Tm1's tick opens list entry trackno, shows its progress while it plays, notices
// its end and moves on by stepdir; MPNotify fills the total-time label; a click in the list
// jumps to an entry by letting the playing track end.
#include "player/Sequencer.h"

#include <QFile>

#include "player/PlayerState.h"
#include "player/Rounding.h"
#include "player/TVP2.h"
#include "player/Texts.h"

namespace {
constexpr uint8_t kModeStopped = 1;
QString qbytes(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }
}  // namespace

std::string TimeText(int32_t ms) {
    const int32_t s = ms / 1000;
    return std::to_string(s / 3600) + ":" + std::to_string((s % 3600) / 60) + ":" +
           std::to_string(s % 60);
}

ProgressMark progressMark(double f) {
    return {roundHalfEven(f * 100), roundHalfEven(140 + 135 * f)};
}

void TVP2::Tm1Timer() {
    if (trackopen) {
        Label3->setText(QString("当前 ") + QString::fromStdString(TimeText(MP.Position())));
        const int32_t position = MP.Position();
        const int32_t length = MP.Length();
        // A device that reports no length (a stream) has no percentage: the marker stays, and
        // the track ends when its device stops by itself rather than at position == length,
        // which such a device would report at its very start.
        bool atEnd;
        if (length > 0) {
            const ProgressMark mark = progressMark(divide(position, length));
            Abar->setText(QString::number(mark.percent) + "%");
            Abar->adjustSize();
            Abar->move(static_cast<int>(mark.left), Abar->y());
            atEnd = MP.Position() == MP.Length();
        } else {
            atEnd = MP.Mode() == kModeStopped;
        }
        if (atEnd) {
            trackno += stepdir;
            stepdir = 1;
            if (trackno < 0) trackno = 0;
            if (looping && trackno > ListBox->Count() - 1) trackno = 0;
            trackopen = 0;
            ListBox->SetItemIndex(trackno);
        }
        return;
    }
    if (trackno > ListBox->Count() - 1) {
        trackno = 0;
        SetTm1Enabled(false);
        Label3->setText("当前 0:0:0");
        Abar->setText("<");
        Abar->adjustSize();
        return;
    }
    MP.Close();
    MP.FileName = ListBox->Entry(trackno);
    try {
        MP.Open();
        MP.Play();
        trackopen = -1;
    } catch (...) {
        MP.Close();
        SetTm1Enabled(false);
        ListBox->SetItemIndex(trackno);
        showname->setText(qbytes(fileNamePart(MP.FileName)));
        showname->setToolTip(qbytes(MP.FileName));
        dialogs().messageDialog(kOpenFailedMessage);
        return;
    }
    ListBox->SetItemIndex(trackno);
    showname->setText(qbytes(fileNamePart(MP.FileName)));
    showname->setToolTip(qbytes(MP.FileName));
}

void TVP2::MPNotify() {
    // A successful report can come from the close that preceded an open that failed; with no
    // device open there is no position or length to show, so the labels keep their text.
    if (MP.NotifyValue() == nvSuccessful && MP.IsOpen()) {
        Label3->setText(QString("当前 ") + QString::fromStdString(TimeText(MP.Position())));
        Label4->setText(QString("总时 ") + QString::fromStdString(TimeText(MP.Length())));
    }
    MP.SetNotify(true);
}

void TVP2::ListBoxClick() {
    if (trackopen) {
        trackno = ListBox->ItemIndex() - 1;
        MP.SetPosition(MP.Length());
    } else {
        trackno = ListBox->ItemIndex();
    }
    SetTm1Enabled(true);
}
