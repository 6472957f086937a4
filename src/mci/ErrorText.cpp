// The library's texts for the published error numbers: one table, walked by mciGetErrorString and
// by the tests.
#include "mci/ErrorText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "mci/mci.h"

namespace mci {

// The table is scanned in order and the first entry with a matching code wins. Code 0 has a text,
// so asking about success still returns true.
const ErrorText kErrorTexts[] = {
    {0, "The command was carried out."},
    {MCIERR_INVALID_DEVICE_ID, "The device identifier does not name an open device."},
    {MCIERR_UNRECOGNIZED_KEYWORD,
     "The command contains a keyword or flag the device does not know."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not known."},
    {MCIERR_HARDWARE,
     "The device reported a hardware problem. Check that it is present and working."},
    {MCIERR_INVALID_DEVICE_NAME,
     "The device name is not an open device, and no driver is configured for it."},
    {MCIERR_OUT_OF_MEMORY, "There is not enough memory to carry out the command."},
    {MCIERR_DEVICE_OPEN, "The device is already open under that name."},
    {MCIERR_CANNOT_LOAD_DRIVER, "The driver configured for this device type is not available."},
    {MCIERR_MISSING_COMMAND_STRING, "The command string is empty."},
    {MCIERR_PARAM_OVERFLOW, "The answer does not fit in the buffer given."},
    {MCIERR_MISSING_STRING_ARGUMENT, "The command needs a text argument that is missing."},
    {MCIERR_BAD_INTEGER, "A number in the command is not valid."},
    {MCIERR_PARSER_INTERNAL, "The command string could not be read (internal error)."},
    {MCIERR_DRIVER_INTERNAL, "The device driver failed (internal error)."},
    {MCIERR_MISSING_PARAMETER, "The command needs a parameter that is missing."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The device cannot carry out this command."},
    {MCIERR_FILE_NOT_FOUND,
     "The file cannot be opened: it does not exist, is not a regular file, or its name is not a "
     "local path or a network (UNC) path."},
    {MCIERR_DEVICE_NOT_READY, "The device is not ready."},
    {MCIERR_INTERNAL, "An internal error occurred in the media library."},
    {MCIERR_DRIVER, "The device driver reported an error."},
    {MCIERR_CANNOT_USE_ALL, "This command cannot be sent to all devices at once."},
    {MCIERR_MULTIPLE, "Errors occurred in more than one device."},
    {MCIERR_EXTENSION_NOT_FOUND, "No device is registered for this file name extension."},
    {MCIERR_OUTOFRANGE, "The value is outside the range the device accepts."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The command combines options that cannot be used together."},
    {MCIERR_FILE_NOT_SAVED, "The file was not saved."},
    {MCIERR_DEVICE_TYPE_REQUIRED, "The device type must be given."},
    {MCIERR_DEVICE_LOCKED, "The device is busy. Try again later."},
    {MCIERR_DUPLICATE_ALIAS, "That alias is already used by an open device."},
    {MCIERR_BAD_CONSTANT, "A value in the command is not one the device accepts."},
    {MCIERR_MUST_USE_SHAREABLE, "The device is in use; open it as shareable."},
    {MCIERR_MISSING_DEVICE_NAME, "The command does not name a device."},
    {MCIERR_BAD_TIME_FORMAT, "The device does not support this time format."},
    {MCIERR_NO_CLOSING_QUOTE, "A quoted text in the command has no closing quote."},
    {MCIERR_DUPLICATE_FLAGS, "An option is given more than once."},
    {MCIERR_INVALID_FILE,
     "The file cannot be played: it is not a media file this device can read, or it is damaged."},
    {MCIERR_NULL_PARAMETER_BLOCK, "The command needs a parameter block and none was given."},
    {MCIERR_UNNAMED_RESOURCE, "An unnamed file cannot be saved."},
    {MCIERR_NEW_REQUIRES_ALIAS, "A new device must be given an alias."},
    {MCIERR_NOTIFY_ON_AUTO_OPEN, "A device opened automatically cannot notify."},
    {MCIERR_NO_ELEMENT_ALLOWED, "This device does not take a file name."},
    {MCIERR_NONAPPLICABLE_FUNCTION, "The command does not apply in the device's current state."},
    {MCIERR_ILLEGAL_FOR_AUTO_OPEN, "This command cannot be used on a device opened automatically."},
    {MCIERR_FILENAME_REQUIRED, "A file name is needed and none was given."},
    {MCIERR_EXTRA_CHARACTERS, "There are extra words at the end of the command."},
    {MCIERR_DEVICE_NOT_INSTALLED, "The device is not installed on this computer."},
    {MCIERR_GET_CD, "The file or folder cannot be reached."},
    {MCIERR_SET_CD, "The file or folder cannot be reached."},
    {MCIERR_SET_DRIVE, "The drive cannot be reached."},
    {MCIERR_DEVICE_LENGTH, "The device or driver name is too long."},
    {MCIERR_DEVICE_ORD_LENGTH, "The device or driver name is too long."},
    {MCIERR_NO_INTEGER, "The command needs a number."},
    {MCIERR_SEQ_NOMIDIPRESENT, "No MIDI output is available (no synthesiser or sound font)."},
    {MCIERR_FILE_READ, "The file could not be read."},
};

// The span covers the whole array, so tests see every entry without a separate count.
std::span<const ErrorText> errorTexts() { return kErrorTexts; }

}  // namespace mci

// Returns whether the code has a text. The text is cut to fit the buffer, and a null buffer or a
// size of 0 only tests the code.
bool mciGetErrorString(MCIERROR error, char* buffer, unsigned size) {
    // Any usable buffer starts empty, so it holds a string even when the code is unknown.
    if (buffer && size > 0) buffer[0] = '\0';
    for (const mci::ErrorText& entry : mci::kErrorTexts) {
        if (entry.code != error) continue;
        if (buffer && size > 0) {
            // One byte is kept for the terminator. With size 10 and a 28-character text, n is 9
            // and buffer[9] becomes '\0'. size is at least 1 here, so size - 1 cannot wrap.
            const size_t n = std::min<size_t>(std::strlen(entry.text), size - 1);
            std::memcpy(buffer, entry.text, n);
            buffer[n] = '\0';
        }
        // The result is true whether or not a buffer was given.
        return true;
    }
    // For an unknown code the buffer is left as the empty string written above.
    return false;
}
