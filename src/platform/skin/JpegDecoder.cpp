#include "platform/skin/JpegDecoder.h"

#include <csetjmp>
#include <new>

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE without including it
#include <jpeglib.h>
// clang-format on

namespace {

// libjpeg reports a fatal error by calling error_exit, whose default ends the process. Ours
// jumps back into decodeInto instead.
struct JumpingErrorManager {
    jpeg_error_mgr base;  // first member: libjpeg hands us a pointer to it
    std::jmp_buf escape;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    std::longjmp(manager->escape, 1);
}

// Warnings (level -1) are what libjpeg says about corrupt or truncated data before it papers
// over the gap with grey; a skin drawn from such data is not what was shipped, so they are fatal.
// Trace messages (level >= 0) are ignored.
void judgeMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jumpOut(cinfo);
}

void silence(j_common_ptr) {}

// Everything that may be left by longjmp lives in *cinfo or *out, owned by the caller, so no
// local of this frame is read after a jump and no C++ destructor is skipped: the frames the
// jump unwinds are libjpeg's own.
bool decodeInto(jpeg_decompress_struct* cinfo, JumpingErrorManager* errors, const uint8_t* data,
                size_t size, RgbImage* out) {
    if (setjmp(errors->escape)) return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    cinfo->out_color_space = JCS_RGB;
    if (int64_t{cinfo->image_width} * cinfo->image_height > kMaxJpegPixels) return false;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3) return false;
    out->width = static_cast<int>(cinfo->output_width);
    out->height = static_cast<int>(cinfo->output_height);
    out->rgb.resize(size_t{cinfo->output_width} * cinfo->output_height * 3);
    const size_t stride = size_t{cinfo->output_width} * 3;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->rgb.data() + stride * cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

std::optional<RgbImage> decodeJpeg(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0) return std::nullopt;
    if constexpr (sizeof(size_t) > sizeof(unsigned long)) {
        if (size > static_cast<unsigned long>(-1)) return std::nullopt;  // libjpeg's length type
    }

    jpeg_decompress_struct cinfo{};
    JumpingErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOut;
    errors.base.emit_message = judgeMessage;
    errors.base.output_message = silence;
    if (setjmp(errors.escape)) return std::nullopt;  // jpeg_create_decompress itself may fail
    jpeg_create_decompress(&cinfo);

    RgbImage image;
    bool ok = false;
    try {
        ok = decodeInto(&cinfo, &errors, data, size, &image);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return std::nullopt;
    return image;
}
