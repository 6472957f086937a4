// The media layer as the player reaches it beyond one device: command strings for whichever
// devices they name, and where a shared path's host is found. No MCI type shows here, so the
// player builds against the media layer alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class MciLayer;

class MediaSystem {
  public:
    explicit MediaSystem(MciLayer& layer);  // tests hand it a fake layer
    // The in-process library, owned by the system it returns.
    static std::unique_ptr<MediaSystem> openSystem();
    virtual ~MediaSystem();

    // A command string for whichever devices it names ("set all audio left on",
    // "Set cdaudio door open"); 0 or the library's error code.
    uint32_t sendString(const std::string& command);
    // A UNC path's host is reached through `address`, the address the path came from, when its
    // name cannot be looked up. Anything that is not a UNC path is ignored.
    void setUncPathSource(const std::string& uncPath, const std::string& address);
    MciLayer& layer() { return layer_; }  // for TMediaPlayer and the media layer's own code

  private:
    std::unique_ptr<MciLayer> owned_;  // the library's layer when this system opened it
    MciLayer& layer_;
};

// Closes every device still open, at the end of the program (never from static destructors).
void closeAllMediaDevices();
// Starts opening `fileName` while the program does other work; the component's next open of
// that file (by extension) takes it over.
void openMediaAhead(const std::string& fileName);
