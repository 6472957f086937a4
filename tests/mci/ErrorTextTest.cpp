/*
 * Checks the error-text table against mciGetErrorString. Each code in the table must appear once
 * and come back with its own text, ending in a full stop. Unknown codes give false and an empty
 * buffer, and a text is cut to fit the buffer.
 */
#include <cstring>
#include <set>

#include "MciTestSupport.h"
#include "mci/ErrorText.h"

TEST(ErrorText, EveryPublishedNumberHasItsOwnClearText) {
    std::set<MCIERROR> codes;
    for (const mci::ErrorText& entry : mci::errorTexts()) {
        EXPECT_TRUE(codes.insert(entry.code).second) << "twice: " << entry.code;
        char buffer[4096];
        ASSERT_TRUE(mciGetErrorString(entry.code, buffer, sizeof buffer)) << entry.code;
        EXPECT_STREQ(buffer, entry.text);
        EXPECT_GT(std::strlen(buffer), 10u);
        EXPECT_EQ(buffer[std::strlen(buffer) - 1], '.') << buffer;
    }
    for (MCIERROR code : {MCIERR_FILE_NOT_FOUND, MCIERR_EXTENSION_NOT_FOUND,
                          MCIERR_CANNOT_LOAD_DRIVER, MCIERR_INVALID_FILE, MCIERR_INVALID_DEVICE_ID,
                          MCIERR_BAD_TIME_FORMAT, MCIERR_UNRECOGNIZED_COMMAND}) {
        EXPECT_TRUE(codes.count(code)) << code;
    }
}

TEST(ErrorText, UnknownCodesHaveNoText) {
    for (MCIERROR code : {1u, 255u, 258u, 600u, 0xFFFFFFFFu}) {
        char buffer[64] = "untouched";
        EXPECT_FALSE(mciGetErrorString(code, buffer, sizeof buffer)) << code;
        EXPECT_STREQ(buffer, "");
    }
}

TEST(ErrorText, CutToTheBuffer) {
    char buffer[8];
    ASSERT_TRUE(mciGetErrorString(MCIERR_FILE_NOT_FOUND, buffer, sizeof buffer));
    // An 8-byte buffer holds 7 characters and the terminating zero. A null buffer of size zero
    // still reports that the code is known.
    EXPECT_EQ(std::strlen(buffer), 7u);
    EXPECT_TRUE(mciGetErrorString(MCIERR_FILE_NOT_FOUND, nullptr, 0));
}
