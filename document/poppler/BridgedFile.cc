/*
 * Opens a PDF file on disk into our cross-reference table and bridges that table to the PDF
 * library's document. open works in a fixed order (file stream, header offset, table, bridge) and
 * stops at the first step that fails, leaving a reason in error_. The destructor takes the parts
 * down in the reverse order.
 */
#include "document/poppler/BridgedFile.h"

#include <algorithm>
#include <cstring>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/XRef.h"
#include "document/poppler/PopplerDocument.h"

namespace quillon {

namespace {

// The "%PDF-" header within the first kilobyte; offsets count from it.
int64_t findHeader(BaseStream* file) {
    const unsigned char* buf = file->getStartPointer();
    const int64_t n = std::min<int64_t>(file->getLength(), 1024);
    // Every start position where five bytes still fit is tried. When no header is found, or there
    // is no start pointer, offsets count from the file's first byte.
    for (int64_t i = 0; buf && i + 5 <= n; ++i)
        if (std::memcmp(buf + i, "%PDF-", 5) == 0) return i;
    return 0;
}

}  // namespace

BridgedFile::BridgedFile() = default;

BridgedFile::~BridgedFile() {
    // The library's view goes first, then the table, then the bytes.
    bridge_.reset();
    xref_.reset();
}

bool BridgedFile::open(const std::string& path, const char* password) {
    FileHandle file = openFileForRead(path.c_str());
    if (!file) {
        error_ = "cannot open " + path;
        return false;
    }
    stream_ = Retained<BaseStream>(new FileStream(file, nullptr, nullptr));
    if (!stream_->isOk()) {
        error_ = path + " is empty";
        return false;
    }
    // Any bytes before the header are skipped, so the offsets the table reads line up with the
    // header.
    stream_->moveStart(findHeader(stream_.get()));
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    xref_ = std::make_unique<XRef>(stream_.get(), nullptr, pw.get());
    if (!xref_->isOk() || xref_->getTrailerDict()->isNone()) {
        error_ = "the cross-reference data of " + path + " is damaged";
        return false;
    }
    bridge_ = std::make_unique<PopplerDocument>(xref_.get(), pw.get());
    if (!bridge_->refresh()) {
        error_ = "the PDF library cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace quillon
