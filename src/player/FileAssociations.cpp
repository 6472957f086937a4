// "设置文件关联": makes the player the desktop's application for MP3, MPG and WMA files. An
// installed player names its installed desktop entry; one run from elsewhere writes its own.
// A write that fails ends the command in the error box; what was written before stays.
#include <QFile>
#include <stdexcept>

#include "platform/system/DesktopAssociation.h"
#include "player/TVP2.h"
#include "player/Texts.h"

namespace {
std::string programIconPng() {
    QFile icon(":/icons/vuro.png");
    if (!icon.open(QIODevice::ReadOnly)) return {};
    return icon.readAll().toStdString();
}
}  // namespace

void TVP2::N_filelinkClick() {
    DesktopAssociation association;
    association.program = engine_.programPath();
    association.iconPng = programIconPng();
    if (const auto error = associateMediaFiles(association)) throw std::runtime_error(*error);
    dialogs().informationBox(this, tr("文件关联"),
                             shownText(kVersionLine) + "\r" + tr("与MP3、MPG、WMA格式文件关联"));
}
