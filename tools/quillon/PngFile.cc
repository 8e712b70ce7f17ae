#include "tools/quillon/PngFile.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "document/PdfEngine.h"
#include "platform/AtomicFile.h"

namespace quillon::tool {

namespace {

// libpng reports errors by a long jump back to the setjmp below, so nothing
// with a destructor may live between the two: this part holds plain values
// only.
bool encode(png_structp png, png_infop info, std::FILE* out, const RenderedBitmap& bitmap) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.getWidth()),
                 static_cast<png_uint_32>(bitmap.getHeight()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pages are mostly flat colour: filtering buys little and costs a pass
    // over every row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    // Our rows are blue, green, red; libpng swaps them as it writes.
    png_set_bgr(png);
    const unsigned char* row = bitmap.getData();
    for (int y = 0; y < bitmap.getHeight(); ++y, row += bitmap.getRowSize())
        png_write_row(png, row);
    png_write_end(png, info);
    return true;
}

// libpng's warnings (none for what we write) stay off standard error.
void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool writePngFile(const RenderedBitmap& bitmap, const std::string& path) {
    if (bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0 || !bitmap.getData()) return false;
    // A picture is replaced whole, but not synced: rendering it again is
    // cheaper than waiting for the disk twice, which would take longer than
    // drawing a simple page.
    AtomicFile file(path, 0666, AtomicFile::Durability::Unsynced);
    if (!file.isOpen()) return false;
    const int fd = file.duplicateDescriptor();
    if (fd < 0) return false;
    std::FILE* out = fdopen(fd, "wb");
    if (!out) {
        close(fd);
        return false;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && encode(png, info, out, bitmap);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A write error may only show when the buffer is flushed.
    ok = !std::ferror(out) && ok;
    const int savedErrno = errno;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        if (errno == 0) errno = savedErrno;
        return false;
    }
    return file.commit();
}

}  // namespace quillon::tool
