/*
 * Reads a track's title, artist, album, album artist, track number, length and cover with TagLib,
 * for regular files only. Reads go through a stream that gives up after kTagReadBudget bytes. For
 * each text field, the first non-empty value is taken from ID3v2, RIFF INFO, APE, ID3v1 or the
 * file's generic tag, in that order. Fields that declare no encoding are passed through
 * decodeLegacyText(). Any exception resets the result, and an empty title falls back to the file
 * name.
 */
#include "platform/tags/TrackTags.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/tags/LegacyText.h"

namespace {

std::string trimmed(std::string text) {
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string unicodeText(const TagLib::String& s) { return trimmed(s.to8Bit(true)); }

// Fields that may carry Latin-1, GBK or UTF-8 bytes: TagLib read them byte for byte as
// Latin-1, so to8Bit(false) gives back the bytes of the file.
std::string legacyText(const TagLib::String& s) {
    // A string holding characters beyond Latin-1 was already decoded from a Unicode encoding; only
    // pure Latin-1 strings still hold raw file bytes.
    if (!s.isLatin1()) return unicodeText(s);
    return trimmed(decodeLegacyText(s.to8Bit(false)));
}

// RIFF INFO fields declare no encoding; TagLib would read them as UTF-8 and turn GBK bytes into
// replacement characters. Kept as bytes (up to the terminating zero) for legacyText().
class InfoBytes : public TagLib::RIFF::Info::StringHandler {
  public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        // find gives -1 when there is no zero, and the whole field is kept. Otherwise the zero and
        // the padding after it are cut off.
        const int zero = data.find('\0');
        return TagLib::String(zero < 0 ? data : data.mid(0, zero), TagLib::String::Latin1);
    }
};

// The handler is set globally for TagLib's INFO parsing and applies to every file read afterwards.
// call_once installs it once even when several threads read, and the static handler outlives every
// use of the stored pointer.
void keepInfoBytes() {
    static const InfoBytes handler;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::RIFF::Info::Tag::setStringHandler(&handler); });
}

// A file that gives up after kTagReadBudget bytes: TagLib then sees an end of file and stops
// searching, with whatever it found so far.
class BoundedFileStream : public TagLib::FileStream {
  public:
    // The true argument opens the file read-only.
    explicit BoundedFileStream(const char* path) : TagLib::FileStream(path, true) {}
    TagLib::ByteVector readBlock(unsigned long length) override {
        // Once the budget is spent, every read gets an empty block. For example, with 16 MiB left,
        // a request for 20 MiB gets 16 MiB and the next request gets nothing.
        if (left_ <= 0) return {};
        const unsigned long granted = std::min<unsigned long>(length, left_);
        TagLib::ByteVector block = TagLib::FileStream::readBlock(granted);
        left_ -= static_cast<long>(granted);
        return block;
    }

  private:
    long left_ = kTagReadBudget;
};

std::string id3v2Field(const TagLib::ID3v2::Tag* tag, const char* frameId) {
    if (!tag) return {};
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[frameId];
    if (frames.isEmpty()) return {};
    // Only the first frame with this id is used. A frame that is not a text frame gives its own
    // toString().
    const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!text) return unicodeText(frames.front()->toString());
    // Only frames that declare Latin-1 may hold another code page; UTF-16 and UTF-8 frames are
    // taken as they are.
    if (text->textEncoding() == TagLib::String::Latin1) return legacyText(text->toString());
    return unicodeText(text->toString());
}

// Where each field may come from, most trusted first, as TagLib itself ranks the tags.
struct TagSources {
    const TagLib::ID3v2::Tag* id3v2 = nullptr;
    const TagLib::RIFF::Info::Tag* info = nullptr;
    const TagLib::APE::Tag* ape = nullptr;
    const TagLib::ID3v1::Tag* id3v1 = nullptr;
    const TagLib::Tag* other = nullptr;
};

TagSources tagSources(TagLib::FileRef& ref) {
    TagSources sources;
    TagLib::File* file = ref.file();
    // MPEG files offer ID3v2, APE and ID3v1, WAV files offer ID3v2 and INFO, and AIFF files offer
    // only ID3v2. Every other type uses FileRef's generic tag, which is read as Unicode.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        if (mpeg->hasID3v2Tag()) sources.id3v2 = mpeg->ID3v2Tag();
        if (mpeg->hasAPETag()) sources.ape = mpeg->APETag();
        if (mpeg->hasID3v1Tag()) sources.id3v1 = mpeg->ID3v1Tag();
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (wav->hasID3v2Tag()) sources.id3v2 = wav->ID3v2Tag();
        if (wav->hasInfoTag()) sources.info = wav->InfoTag();
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        if (aiff->hasID3v2Tag()) sources.id3v2 = aiff->tag();
    } else {
        sources.other = ref.tag();
    }
    return sources;
}

// field is a member pointer into TagLib::Tag. For example, if a title is missing from ID3v2 and
// set in ID3v1, the title comes from the ID3v1 bytes through decodeLegacyText().
std::string firstField(const TagSources& sources, const char* frameId,
                       TagLib::String (TagLib::Tag::*field)() const) {
    std::string text = id3v2Field(sources.id3v2, frameId);
    if (text.empty() && sources.info) text = legacyText((sources.info->*field)());
    if (text.empty() && sources.ape) text = unicodeText((sources.ape->*field)());
    if (text.empty() && sources.id3v1) text = legacyText((sources.id3v1->*field)());
    if (text.empty() && sources.other) text = unicodeText((sources.other->*field)());
    return text;
}

int firstTrackNumber(const TagSources& sources) {
    // The ID3v2 track number here comes from Tag::track() and not from a frame id; zero means that
    // tag has none.
    for (const TagLib::Tag* tag : {static_cast<const TagLib::Tag*>(sources.id3v2),
                                   static_cast<const TagLib::Tag*>(sources.info),
                                   static_cast<const TagLib::Tag*>(sources.ape),
                                   static_cast<const TagLib::Tag*>(sources.id3v1), sources.other}) {
        if (tag && tag->track() > 0) return static_cast<int>(tag->track());
    }
    return 0;
}

std::string albumArtist(TagLib::File& file, const TagSources& sources) {
    std::string text = id3v2Field(sources.id3v2, "TPE2");
    if (text.empty()) {
        // The property map is built from the file's tags, so this reaches album artists in formats
        // other than ID3v2.
        const TagLib::StringList values = file.properties()["ALBUMARTIST"];
        if (!values.isEmpty()) text = unicodeText(values.front());
    }
    return text;
}

// The front cover when the file marks one, else its first picture; empty without pictures.
std::string id3v2Cover(const TagLib::ID3v2::Tag* tag) {
    if (!tag) return {};
    std::string first;
    for (const TagLib::ID3v2::Frame* frame : tag->frameListMap()["APIC"]) {
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture) continue;
        const TagLib::ByteVector data = picture->picture();
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            return {data.data(), data.size()};
        // An empty first picture leaves first empty, so a later picture can still take its place.
        if (first.empty()) first.assign(data.data(), data.size());
    }
    return first;
}

std::string flacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    std::string first;
    for (const TagLib::FLAC::Picture* picture : pictures) {
        const TagLib::ByteVector data = picture->data();
        if (picture->type() == TagLib::FLAC::Picture::FrontCover) return {data.data(), data.size()};
        if (first.empty()) first.assign(data.data(), data.size());
    }
    return first;
}

std::string coverPicture(TagLib::FileRef& ref, const TagSources& sources) {
    if (std::string cover = id3v2Cover(sources.id3v2); !cover.empty()) return cover;
    TagLib::File* file = ref.file();
    // A FLAC file returns only its own picture list, even when that list is empty. Ogg files use
    // the pictures in the Xiph comment, and MP4 files use the first covr item whatever its type.
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        return flacPictures(flac->pictureList());
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(ref.tag()))
        return flacPictures(xiph->pictureList());
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file); mp4 && mp4->tag()) {
        const TagLib::MP4::CoverArtList covers = mp4->tag()->item("covr").toCoverArtList();
        if (!covers.isEmpty()) {
            const TagLib::ByteVector data = covers.front().data();
            return {data.data(), data.size()};
        }
    }
    return {};
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void readInto(TrackTags& tags, const std::string& path, const std::string& coverFolder) {
    keepInfoBytes();
    // The stream is declared before ref, so it is destroyed after ref and outlives every read that
    // ref makes.
    BoundedFileStream stream(path.c_str());
    if (!stream.isOpen()) return;
    TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
    // A format that TagLib doesn't know leaves tags empty, and the caller then uses the file name
    // as the title.
    if (ref.isNull()) return;
    const TagSources sources = tagSources(ref);
    tags.title = firstField(sources, "TIT2", &TagLib::Tag::title);
    tags.artist = firstField(sources, "TPE1", &TagLib::Tag::artist);
    tags.album = firstField(sources, "TALB", &TagLib::Tag::album);
    tags.albumArtist = albumArtist(*ref.file(), sources);
    tags.trackNumber = firstTrackNumber(sources);
    if (const TagLib::AudioProperties* audio = ref.audioProperties())
        tags.lengthMs = audio->lengthInMilliseconds();
    if (!coverFolder.empty()) {
        const std::string picture = coverPicture(ref, sources);
        // write() gives null for bytes that are no known picture kind, which leaves cover null.
        if (!picture.empty()) tags.cover = CoverFile::write(coverFolder, picture);
    }
}

}  // namespace

std::string trackFileName(const std::string& path) {
    // A path that starts with two backslashes is split at either separator. For example,
    // "\\host\share\a.mp3" gives "a.mp3", while a '/' path keeps any backslashes inside its last
    // part.
    const bool unc = path.rfind("\\\\", 0) == 0;
    const size_t slash = path.find_last_of(unc ? "\\/" : "/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return isValidUtf8(name) ? name : decodeLegacyText(name);
}

TrackTags readTrackTags(const std::string& path, const std::string& coverFolder) {
    TrackTags tags;
    // Only regular files: TagLib would wait forever on a FIFO and read nothing from a folder.
    if (isRegularFile(path)) {
        try {
            readInto(tags, path, coverFolder);
        } catch (...) {
            tags = TrackTags{};  // a damaged file is shown by its name, as one without tags
        }
    }
    // An empty path gives an empty title here, because its file name is empty too.
    if (tags.title.empty()) tags.title = trackFileName(path);
    return tags;
}
