#include "platform/tags/TrackTags.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <filesystem>
#include <functional>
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
    if (!s.isLatin1()) return unicodeText(s);
    return trimmed(decodeLegacyText(s.to8Bit(false)));
}

std::string id3v2Field(const TagLib::ID3v2::Tag* tag, const char* frameId) {
    if (!tag) return {};
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[frameId];
    if (frames.isEmpty()) return {};
    const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!text) return unicodeText(frames.front()->toString());
    if (text->textEncoding() == TagLib::String::Latin1) return legacyText(text->toString());
    return unicodeText(text->toString());
}

// Where each field may come from, most trusted first, as TagLib itself ranks the tags.
struct TagSources {
    const TagLib::ID3v2::Tag* id3v2 = nullptr;
    const TagLib::APE::Tag* ape = nullptr;
    const TagLib::ID3v1::Tag* id3v1 = nullptr;
    const TagLib::Tag* other = nullptr;
};

TagSources tagSources(TagLib::FileRef& ref) {
    TagSources sources;
    TagLib::File* file = ref.file();
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        if (mpeg->hasID3v2Tag()) sources.id3v2 = mpeg->ID3v2Tag();
        if (mpeg->hasAPETag()) sources.ape = mpeg->APETag();
        if (mpeg->hasID3v1Tag()) sources.id3v1 = mpeg->ID3v1Tag();
        return sources;
    }
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (wav->hasID3v2Tag()) sources.id3v2 = wav->ID3v2Tag();
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        if (aiff->hasID3v2Tag()) sources.id3v2 = aiff->tag();
    }
    sources.other = ref.tag();
    return sources;
}

std::string firstField(const TagSources& sources, const char* frameId,
                       TagLib::String (TagLib::Tag::*field)() const) {
    std::string text = id3v2Field(sources.id3v2, frameId);
    if (text.empty() && sources.ape) text = unicodeText((sources.ape->*field)());
    if (text.empty() && sources.id3v1) text = legacyText((sources.id3v1->*field)());
    if (text.empty() && sources.other) text = unicodeText((sources.other->*field)());
    return text;
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string trackFileName(const std::string& path) {
    const bool unc = path.rfind("\\\\", 0) == 0;
    const size_t slash = path.find_last_of(unc ? "\\/" : "/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return isValidUtf8(name) ? name : decodeLegacyText(name);
}

TrackTags readTrackTags(const std::string& path) {
    TrackTags tags;
    // Only regular files: TagLib would wait forever on a FIFO and read nothing from a folder.
    if (isRegularFile(path)) {
        try {
            TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
            if (!ref.isNull()) {
                const TagSources sources = tagSources(ref);
                tags.title = firstField(sources, "TIT2", &TagLib::Tag::title);
                tags.artist = firstField(sources, "TPE1", &TagLib::Tag::artist);
                tags.album = firstField(sources, "TALB", &TagLib::Tag::album);
                if (const TagLib::AudioProperties* audio = ref.audioProperties())
                    tags.lengthMs = audio->lengthInMilliseconds();
            }
        } catch (...) {
            tags = TrackTags{};  // a damaged file is shown by its name, as one without tags
        }
    }
    if (tags.title.empty()) tags.title = trackFileName(path);
    return tags;
}
