// A cover picture taken out of a media file and written where the desktop can read it by URL
// (MPRIS's artUrl). The file lives as long as the object: it is removed when nobody shows it.
//
// Threads: any; write() does file I/O.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class CoverFile {
  public:
    // Writes a picture into folder (made when missing) under a name no other cover of this
    // process has, so that a desktop never shows a cached picture of an earlier track. null when
    // the bytes are no JPEG, PNG, GIF, WebP or BMP picture, or the file cannot be written.
    // Covers left behind by players that are no longer running are removed on the first write
    // into each folder.
    static std::shared_ptr<const CoverFile> write(const std::string& folder,
                                                  std::string_view picture);
    ~CoverFile();
    CoverFile(const CoverFile&) = delete;
    CoverFile& operator=(const CoverFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    explicit CoverFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// The folder for the player's covers: ${XDG_CACHE_HOME:-~/.cache}/vuro.
std::string defaultCoverFolder();
