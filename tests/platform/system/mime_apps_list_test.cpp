/*
 * Checks setDefaultApplications over a table of cases. Each case gives a file's text before the
 * call and the exact text expected after the three defaults are set. The second pass on that
 * result must then return it unchanged. The expected texts show the rules the function keeps: keys
 * already in the group are replaced in place, with spaces and value lists collapsed; missing keys
 * go after the group's last entry and before any blank line or comment that follows it; a new
 * group goes at the end; and CR LF endings are kept.
 */
#include <gtest/gtest.h>

#include "platform/system/MimeAppsList.h"

namespace {

// Missing keys are appended in this order, skipping any already replaced. In the in-place case,
// video/mpeg is replaced, so audio/mpeg and then audio/x-ms-wma follow text/html.
const std::vector<MimeDefault> defaults = {{"audio/mpeg", "vuro.desktop"},
                                           {"video/mpeg", "vuro.desktop"},
                                           {"audio/x-ms-wma", "vuro.desktop"}};

// The three entries in the order of defaults, each ending in a newline, as they appear after a new
// or newline-ended group header.
const std::string ours =
    "audio/mpeg=vuro.desktop\nvideo/mpeg=vuro.desktop\naudio/x-ms-wma=vuro.desktop\n";

}  // namespace

TEST(MimeAppsList, SetsDefaultsAndKeepsEverythingElse) {
    // In the expected texts, a blank line comes before a new group only when the file already had
    // content. No final newline is added when nothing was appended to a file whose last line
    // lacked one.
    struct Case {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"empty file", "", "[Default Applications]\n" + ours},
        {"no such group", "[Added Associations]\ntext/plain=gedit.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours},
        {"last line without newline, no group", "# mine",
         "# mine\n\n[Default Applications]\n" + ours},
        {"keys replaced in place, missing ones after the group's last entry",
         "# top\n[Default Applications]\nimage/png=eog.desktop\nvideo/mpeg = "
         "mpv.desktop;vlc.desktop;\n"
         "text/html=firefox.desktop\n\n# about the next group\n[Removed Associations]\n"
         "audio/mpeg=rhythmbox.desktop;\n",
         "# top\n[Default Applications]\nimage/png=eog.desktop\nvideo/mpeg=vuro.desktop\n"
         "text/html=firefox.desktop\naudio/mpeg=vuro.desktop\naudio/x-ms-wma=vuro.desktop\n\n"
         "# about the next group\n[Removed Associations]\naudio/mpeg=rhythmbox.desktop;\n"},
        {"group at the end without newline", "[Default Applications]\nimage/png=eog.desktop",
         "[Default Applications]\nimage/png=eog.desktop\n" + ours},
        {"every key present already",
         "[Default "
         "Applications]\naudio/x-ms-wma=a.desktop\nvideo/mpeg=b.desktop\naudio/mpeg=c.desktop",
         "[Default Applications]\naudio/x-ms-wma=vuro.desktop\nvideo/mpeg=vuro.desktop\n"
         "audio/mpeg=vuro.desktop"},
        {"CR LF lines", "[Default Applications]\r\nvideo/mpeg=mpv.desktop\r\n",
         "[Default Applications]\r\nvideo/mpeg=vuro.desktop\r\naudio/mpeg=vuro.desktop\r\n"
         "audio/x-ms-wma=vuro.desktop\r\n"},
        {"a key that only looks alike", "[Default Applications]\naudio/mpegurl=x.desktop\n",
         "[Default Applications]\naudio/mpegurl=x.desktop\n" + ours},
    };
    for (const Case& c : cases) {
        // All cases share one test, so the case name labels any failure.
        SCOPED_TRACE(c.name);
        const std::string once = setDefaultApplications(c.before, defaults);
        EXPECT_EQ(once, c.after);
        // Running again on the result must change nothing, so a repeated run adds no duplicate
        // keys, blank lines or newlines.
        EXPECT_EQ(setDefaultApplications(once, defaults), once);
    }
}
