// The sequencer's handlers: Tm1's tick, the media component's reports and a click in the list.
// What they do is the core's; these paint its answers.
#include "player/TVP2.h"

void TVP2::Tm1Timer() {
    ask([](PlayerCore& core) { return core.tick(); });
}

void TVP2::MPNotify() {
    ask([](PlayerCore& core) { return core.notified(); });
}

void TVP2::ListBoxClick() {
    ask([this](PlayerCore& core) { return core.selectRow(ListBox->ItemIndex()); });
}
