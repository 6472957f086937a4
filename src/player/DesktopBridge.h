// The player as the desktop's remote control sees it (MPRIS): every command presses the button
// or key that does the same in the window, with the same conditions; the state is read from the
// core, the media component and the volume bar. GUI thread only.
#pragma once

#include <memory>

#include "platform/mpris/MprisPlayer.h"

class TVP2;
class MprisService;

class DesktopBridge : public MprisPlayer {
  public:
    explicit DesktopBridge(TVP2& window);
    ~DesktopBridge() override;

    // Puts the player on the session bus, when there is one; then every change the window shows
    // is signalled. false when another player holds the bus name (see MprisService); true with
    // no bus at all, where the player goes on alone.
    bool publish();

    MprisState mprisState() override;
    void mprisPlay() override;
    void mprisPause() override;
    void mprisPlayPause() override;
    void mprisStop() override;
    void mprisNext() override;
    void mprisPrevious() override;
    void mprisSeekBy(int64_t offsetUs) override;
    void mprisSetPosition(int64_t positionUs) override;
    void mprisOpenUri(const std::string& localOrUncPath) override;
    void mprisSetVolume(double volume) override;
    void mprisSetLooping(bool looping) override;
    void mprisRaise() override;
    void mprisQuit() override;
    bool mprisBoxOpen() override;

  private:
    TVP2& window_;
    std::unique_ptr<MprisService> service_;
};
