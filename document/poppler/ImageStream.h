#pragma once
// The pixels of an image XObject read row by row through the PDF library's
// image reader and colour map: what printing draws when a seal is printed as
// an image, and what graying reads. Made by makeImageStream, which reads the
// image's dictionary; the image stream owns its colour map and reads the
// image's data through a copy of its stream, so other readers of that stream
// are not disturbed.

#include <memory>

#include "core/pdf/Object.h"

class GfxImageColorMap;  // the library's
class ImageStream;       // the library's
class Stream;            // the library's

namespace quillon {

class GfxResources;
class Stream;

class ImageStream {
  public:
    // Reads data (taken over) as rows of width pixels through colorMap
    // (taken over), height rows at most. Ready to read (reset).
    ImageStream(::Stream* data, int width, int height, ::GfxImageColorMap* colorMap);
    ~ImageStream();
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // Components per pixel and bits per component of the data.
    int getNumComps() const;
    int getBits() const;
    ::GfxImageColorMap* getColorMap() const { return colorMap_.get(); }
    ::ImageStream* getLibraryStream() const { return image_.get(); }

    // Back to the first row.
    void reset();
    // The next row: one byte per component (getWidth() x getNumComps()
    // bytes), owned by the stream until the next call; null after the last
    // row. Rows past the end of the data have every bit set, as the
    // library's drawing reads them.
    unsigned char* getLine();
    // The next row as red, green and blue bytes (3 x getWidth() into out);
    // false after the last row.
    bool getRGBLine(unsigned char* out);
    // Rows read since the last reset.
    int getRow() const { return row_; }

  private:
    struct LibraryStreamDeleter {
        void operator()(::Stream* s) const;
    };
    // The order matters: the reader goes before the data it reads.
    std::unique_ptr<::Stream, LibraryStreamDeleter> data_;
    std::unique_ptr<::GfxImageColorMap> colorMap_;
    std::unique_ptr<::ImageStream> image_;
    int width_;
    int height_;
    int row_ = 0;
};

// The pixels of an image XObject, ready to be read row by row: str is the
// image's stream (its data is decoded here, image filters included), whose
// dictionary gives the size, the bits per component, the colour space (a
// name is looked up in resources, which may be null) and the decode array,
// each by its full name or its abbreviation. Null when they do not describe
// an image the colour map can read.
ImageStream* makeImageStream(Stream* str, GfxResources* resources);

}  // namespace quillon
