/*
 * Reads a picture file, or standard input for "-", and makes it a new image stream of xref. Empty
 * input and a JPEG with an unsupported component count are refused here, each with its own
 * message.
 */
#include "tools/quillon/PictureSupport.h"

#include <cstdio>
#include <string>

#include "document/ImageStreams.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {

Object* loadPictureImage(const char* command, XRef* xref, const std::string& path) {
    std::string bytes;
    if (!readInput(command, path, bytes)) return nullptr;
    if (bytes.empty()) {
        std::fprintf(stderr, "quillon %s: %s is empty\n", command, path.c_str());
        return nullptr;
    }
    const int components = JpegComponents(bytes);
    // A component count of 0, 1, 3 or 4 goes on to MakePictureXObject; any other count is refused
    // before any stream is made.
    if (components != 0 && components != 1 && components != 3 && components != 4) {
        std::fprintf(stderr, "quillon %s: %s is a JPEG of %d components\n", command, path.c_str(),
                     components);
        return nullptr;
    }
    Object* image = MakePictureXObject(xref, bytes);
    if (!image) std::fprintf(stderr, "quillon %s: %s is no picture\n", command, path.c_str());
    return image;
}

}  // namespace quillon::tool
