// "格式支持设置": writes the extension and driver mappings into the MCI library's profile files,
// then lists the registered extensions. A write that fails is skipped; the box shows anyway.
#include "media/Formats.h"
#include "player/Logging.h"
#include "player/TVP2.h"
#include "player/Texts.h"

void TVP2::WriteMciConfig() {
    if (!writeFormatRegistration())
        qCInfo(lcPlayer, "format registration: a write failed, skipped");
}

void TVP2::N_setClick() {
    WriteMciConfig();
    dialogs().informationBox(
        this, tr("格式支持"),
        shownText(kVersionLine) + "\r" + QString::fromStdString(registeredExtensionsText()));
}
