// mciSendString: the command strings the player sends, read word by word (case-insensitive,
// any blanks between words) and carried out through mciSendCommand:
//   set <device> door open|closed        the CD door ("cdaudio": the first drive)
//   set <device> audio all|left|right on|off
//   close <device>
// <device> is "all" (every open device), an alias, or the type name of an open device; each
// command may end with "wait" and/or "notify".
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "mci/CdDoor.h"
#include "mci/Core.h"
#include "mci/Notify.h"
#include "mci/mci.h"
#include "platform/base/Text.h"

namespace mci {
namespace {

// The words of one command string, with any trailing "wait" and "notify" moved out of the list and
// into `flags`.
struct Words {
    std::vector<std::string> list;
    DWORD flags = 0;  // MCI_WAIT, MCI_NOTIFY
};

// A word in double quotes keeps its blanks and loses its quotes, and "" gives an empty word. A
// quote inside an unquoted word stays part of that word. An opening quote with no closing one
// fails the whole string.
MCIERROR split(std::string_view text, Words& words) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t i = 0;
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
        } else if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return MCIERR_NO_CLOSING_QUOTE;
            words.list.emplace_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = i;
            while (end < text.size() && !blank(text[end])) ++end;
            words.list.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }
    // Trailing "wait" / "notify", each at most once.
    while (words.list.size() > 2) {
        const std::string& last = words.list.back();
        const DWORD flag = sameTextIgnoringCase(last, "wait")     ? MCI_WAIT
                           : sameTextIgnoringCase(last, "notify") ? MCI_NOTIFY
                                                                  : 0;
        if (!flag) break;
        if (words.flags & flag) return MCIERR_DUPLICATE_FLAGS;
        words.flags |= flag;
        words.list.pop_back();
    }
    return 0;
}

// The devices a name addresses; an error when none is open under that name.
MCIERROR devicesNamed(const std::string& name, std::vector<MCIDEVICEID>& ids) {
    // "all" succeeds even when no device is open, giving an empty list, so the command then
    // reaches no device and returns 0.
    if (sameTextIgnoringCase(name, "all")) {
        ids = openDevices();
        return 0;
    }
    if (MCIDEVICEID id = deviceNamed(name)) {
        ids = {id};
        return 0;
    }
    return MCIERR_INVALID_DEVICE_NAME;
}

// `words` is the phrase as typed after the device name, one space between words. `flags` are the
// MCI_SET flags it sends, and `audio` is the channel put in dwAudio.
struct SetPhrase {
    std::string_view words;
    DWORD flags;
    DWORD audio;
};

constexpr SetPhrase kSetPhrases[] = {
    {"door open", MCI_SET_DOOR_OPEN, 0},
    {"door closed", MCI_SET_DOOR_CLOSED, 0},
    {"audio all on", MCI_SET_AUDIO | MCI_SET_ON, MCI_SET_AUDIO_ALL},
    {"audio all off", MCI_SET_AUDIO | MCI_SET_OFF, MCI_SET_AUDIO_ALL},
    {"audio left on", MCI_SET_AUDIO | MCI_SET_ON, MCI_SET_AUDIO_LEFT},
    {"audio left off", MCI_SET_AUDIO | MCI_SET_OFF, MCI_SET_AUDIO_LEFT},
    {"audio right on", MCI_SET_AUDIO | MCI_SET_ON, MCI_SET_AUDIO_RIGHT},
    {"audio right off", MCI_SET_AUDIO | MCI_SET_OFF, MCI_SET_AUDIO_RIGHT},
};

// Splits at single spaces. The `<=` bound pushes the last word too, so "door open" gives {door,
// open}.
std::vector<std::string_view> phraseWords(std::string_view phrase) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= phrase.size()) {
        size_t space = phrase.find(' ', start);
        if (space == std::string_view::npos) space = phrase.size();
        out.push_back(phrase.substr(start, space - start));
        start = space + 1;
    }
    return out;
}

// Matches the words after the device name against the table.
MCIERROR matchSet(const std::vector<std::string>& words, const SetPhrase*& found) {
    // An exact match wins at once. Otherwise the error depends on how the words relate to the
    // table, and MCIERR_MISSING_PARAMETER outranks MCIERR_EXTRA_CHARACTERS. "door" is the start of
    // a phrase, so it is a missing parameter. "door open now" runs past a phrase, so it has extra
    // characters. "door ajar" matches neither and is an unrecognized keyword.
    if (words.empty()) return MCIERR_MISSING_PARAMETER;
    MCIERROR best = MCIERR_UNRECOGNIZED_KEYWORD;
    for (const SetPhrase& phrase : kSetPhrases) {
        const auto expected = phraseWords(phrase.words);
        size_t same = 0;
        while (same < words.size() && same < expected.size() &&
               sameTextIgnoringCase(words[same], expected[same])) {
            ++same;
        }
        if (same == expected.size() && same == words.size()) {
            found = &phrase;
            return 0;
        }
        if (same == words.size())
            best = MCIERR_MISSING_PARAMETER;  // a phrase cut short
        else if (same == expected.size() && best != MCIERR_MISSING_PARAMETER)
            best = MCIERR_EXTRA_CHARACTERS;
    }
    return best;
}

// mciSendString has already checked that there are at least two words, so list[1] exists.
MCIERROR runSet(const Words& words, DWORD_PTR callback) {
    const std::string& name = words.list[1];
    const std::vector<std::string> rest(words.list.begin() + 2, words.list.end());
    const SetPhrase* phrase = nullptr;
    if (MCIERROR error = matchSet(rest, phrase)) return error;

    const bool door = phrase->flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED);
    std::vector<MCIDEVICEID> ids;
    if (MCIERROR error = devicesNamed(name, ids)) {
        // The CD door needs no open device: the drive is reached directly.
        if (!door || !sameTextIgnoringCase(name, "cdaudio")) return error;
        error = setCdDoor(phrase->flags & MCI_SET_DOOR_OPEN);
        if (!error && (words.flags & MCI_NOTIFY)) postNotify(callback, MCI_NOTIFY_SUCCESSFUL, 0);
        return error;
    }
    // Every addressed device gets the command, even after one fails, and the first failure is
    // returned.
    MCIERROR first = 0;
    for (MCIDEVICEID id : ids) {
        MCI_SET_PARMS parms;
        parms.dwCallback = callback;
        parms.dwAudio = phrase->audio;
        // The phrase's flags go together with the string's wait and notify, and the callback in
        // `parms` is what a notification posts to.
        const MCIERROR error = mciSendCommand(id, MCI_SET, phrase->flags | words.flags,
                                              reinterpret_cast<DWORD_PTR>(&parms));
        if (error && !first) first = error;
    }
    return first;
}

MCIERROR runClose(const Words& words, DWORD_PTR callback) {
    // Close takes nothing after the device name.
    if (words.list.size() > 2) return MCIERR_EXTRA_CHARACTERS;
    MCI_GENERIC_PARMS parms;
    parms.dwCallback = callback;
    const auto params = reinterpret_cast<DWORD_PTR>(&parms);
    // "all" goes to MCI_ALL_DEVICE_ID, which closes every open device. Any other name is looked up
    // by alias first, then by the type name of a device that has no alias.
    if (sameTextIgnoringCase(words.list[1], "all")) {
        return mciSendCommand(MCI_ALL_DEVICE_ID, MCI_CLOSE, words.flags, params);
    }
    const MCIDEVICEID id = deviceNamed(words.list[1]);
    if (!id) return MCIERR_INVALID_DEVICE_NAME;
    return mciSendCommand(id, MCI_CLOSE, words.flags, params);
}

struct Verb {
    std::string_view word;
    MCIERROR (*run)(const Words&, DWORD_PTR callback);
};

constexpr Verb kVerbs[] = {
    {"set", runSet},
    {"close", runClose},
};

}  // namespace
}  // namespace mci

using namespace mci;

// The return buffer is only emptied, since neither verb writes a result. A null command is read as
// an empty string and gives MCIERR_MISSING_COMMAND_STRING.
MCIERROR mciSendString(const char* command, char* returnBuffer, unsigned returnLength,
                       DWORD_PTR callback) {
    if (returnBuffer && returnLength > 0) returnBuffer[0] = '\0';
    Words words;
    if (MCIERROR error = split(command ? command : "", words)) return error;
    if (words.list.empty()) return MCIERR_MISSING_COMMAND_STRING;
    for (const Verb& verb : kVerbs) {
        if (!sameTextIgnoringCase(words.list[0], verb.word)) continue;
        // A known verb with no device name after it fails here, before its handler runs.
        if (words.list.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
        return verb.run(words, callback);
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}
