// The player as the desktop's remote control sees it (MPRIS): every command is the engine's own,
// with the same conditions as from the window; the state is read from the engine. GUI thread
// only.
#pragma once

#include <memory>

#include "platform/mpris/MprisPlayer.h"

class PlayerEngine;
class TVP2;
class MprisService;

class DesktopBridge : public MprisPlayer {
  public:
    DesktopBridge(PlayerEngine& engine, TVP2& window);
    ~DesktopBridge() override;

    // Puts the player on the session bus, when there is one; then every change of the engine's
    // state is signalled. false when another player holds the bus name (see MprisService); true
    // with no bus at all, where the player goes on alone.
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
    PlayerEngine& engine_;
    TVP2& window_;
    std::unique_ptr<MprisService> service_;
};
