// DocumentSession: page editing. Pages imported from another file and
// deleted, pictures made into the pages of the accessory document, text and
// pictures put on pages, pages made unreadable, form field values in and
// out, and the document grayed. Each edit leaves the document unsaved for
// the host to save; nothing here asks anything of the person.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "document/Annot.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/ImageStreams.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "platform/SharedMemory.h"
#include "platform/gfx/Picture.h"
#include "seals/TSignature.h"
#include "session/DocumentSession.h"
#include "session/PageEditing.h"

namespace quillon::resources {
extern const unsigned char Blank_PDF[];
extern const std::size_t Blank_PDF_size;
}  // namespace quillon::resources

namespace quillon {

namespace {

// The largest picture file InsertImage and ImportImagePage read.
constexpr size_t kMaxPictureFileBytes = 64u << 20;

// A reference the caller owns, let go at the end of the scope.
struct ObjectRelease {
    void operator()(Object* o) const { Object::dispose(&o); }
};
using OwnedObject = std::unique_ptr<Object, ObjectRelease>;

// A source document is opened without a password: one that needs a password
// is not asked for, and does not open.
StandardAuthData* noPassword(const char*) {
    return nullptr;
}

// The pages first..last asks for among count pages, in order: first below
// 1 is the first page, last below 1 the last page, and the range ends at
// the last page. False when not one of those pages exists: a range past the
// end names no page, not the last one.
bool pageSpan(int count, int first, int last, int* lo, int* hi) {
    first = std::max(first, 1);
    *lo = last < 1 ? first : std::min(first, last);
    *hi = last < 1 ? count : std::min(std::max(first, last), count);
    return *lo <= *hi;
}

// The extension of a file name in upper case, dot included ("" without).
std::string upperExtension(const std::u16string& name) {
    const size_t dot = name.rfind(u'.');
    const size_t slash = name.find_last_of(u"/\\");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
    std::string ext;
    for (size_t i = dot; i < name.size(); ++i) {
        const char16_t c = name[i];
        ext += c < 0x80 ? static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c) : '?';
    }
    return ext;
}

}  // namespace

int DocumentSession::importPages(const std::u16string& fileName, int position, int last,
                                 int first) {
    PDFDoc* doc = document();
    if (!doc || fileName.empty()) return 0;
    int imported = 0;
    {
        ViewerBusyScope busy(this);
        // Opened as a document of its own, which reads a private copy of
        // the file: the host may change or remove the file afterwards.
        PDFDoc source(new GWideString(fileName.c_str()), nullptr, nullptr, noPassword);
        if (!source.isOk()) return 0;
        const int count = source.getNumPages();
        if (count < first) return -1;
        if (!pageSpan(count, first, last, &first, &last)) return 0;
        // What the imported pages draw may still be read from the source's
        // bytes once it has gone: the open document keeps them.
        doc->keepStream(source.getStream(0));
        imported = doc->getCatalog()->importPages(source.getCatalog(), position, first, last);
        if (imported > 0) {
            win_->reloadPages(std::max(position, 1), doc->getNumPages());
            signature_->RefreshSealList(doc, true);
        }
    }
    RequestRepaint(false);
    changed();
    return imported;
}

int DocumentSession::deletePages(PDFDoc* doc, int first, int last) {
    if (!doc) return 0;
    const bool open = doc == document();
    int deleted = 0;
    {
        ViewerBusyScope busy(open ? this : nullptr);
        if (pageSpan(doc->getNumPages(), first, last, &first, &last))
            deleted = doc->getCatalog()->deletePages(first, last);
        if (open && deleted > 0) {
            win_->reloadPages(1, doc->getNumPages());
            signature_->RefreshSealList(doc, true);
        }
    }
    if (open) {
        RequestRepaint(false);
        changed();
    }
    return deleted;
}

int DocumentSession::appendImagePage(PDFDoc* doc, std::string_view jpeg, int zoom, int position) {
    if (!doc) return 0;
    OwnedObject image(MakeJpegXObject(doc->getXRef(), jpeg));
    return appendImageStream(doc, image.get(), zoom, position);
}

int DocumentSession::appendImageStream(PDFDoc* doc, Object* image, int zoom, int position) {
    if (!doc || !image) return 0;
    const bool open = doc == document();
    int added = 0;
    {
        ViewerBusyScope busy(open ? this : nullptr);
        added = doc->getCatalog()->addImagePage(position, image, (zoom == 0 ? 100 : zoom) * 0.01);
        if (open && added) win_->reloadPages(std::max(position, 1), doc->getNumPages());
    }
    if (open) RequestRepaint(false);
    return added;
}

int DocumentSession::importImagePage(const std::u16string& name, int zoom, bool mapping) {
    const bool made = !accessoryDoc_;
    if (made) {
        Retained<VirtualMemStream> blank(new VirtualMemStream(
            resources::Blank_PDF, static_cast<int64_t>(resources::Blank_PDF_size), nullptr));
        auto doc = std::make_unique<PDFDoc>(blank.get(), viewer(), nullptr, noPassword);
        if (!doc->isOk()) return 0;
        accessoryDoc_ = std::move(doc);
    }
    PDFDoc* doc = accessoryDoc_.get();
    int result = 0;
    if (mapping) {
        // Every picture is checked before the first is added: a list that
        // is cut short or lies about its sizes adds nothing.
        SharedMemoryView block;
        std::vector<std::string_view> jpegs;
        if (block.open(WideToUtf8(name)) &&
            ParseHostImageList(block.data(), block.size(), &jpegs)) {
            for (std::string_view jpeg : jpegs) {
                result = appendImagePage(doc, jpeg, zoom, doc->getNumPages() + 1);
                if (!result) break;
            }
        }
    } else {
        const std::string ext = upperExtension(name);
        std::string bytes;
        if ((ext == ".GIF" || ext == ".JPG" || ext == ".BMP") &&
            readWholeFile(WideToUtf8(name), kMaxPictureFileBytes, &bytes)) {
            OwnedObject image(ext == ".JPG" ? MakeJpegXObject(doc->getXRef(), bytes)
                                            : MakePictureXObject(doc->getXRef(), bytes));
            result = appendImageStream(doc, image.get(), zoom, doc->getNumPages() + 1);
        }
    }
    if (made) {
        // The blank page it started from goes; an accessory document that
        // received nothing goes altogether.
        if (result)
            deletePages(doc, 1, 1);
        else
            accessoryDoc_.reset();
    }
    return result;
}

int DocumentSession::addWatermark(int first, int last, const std::string& text, int opacity,
                                  int fontSize, int angle, bool back, int x, int y) {
    if (!document()) return 0;
    const GString line(text.c_str());
    return win_->addTextWatermark(first, last, &line, opacity, fontSize, angle, back, x, y);
}

int DocumentSession::insertImage(int first, int last, const std::u16string& imageName, double x,
                                 double y, double width, double height, const char* procSetName) {
    PDFDoc* doc = document();
    if (!doc) return 0;
    std::string bytes;
    Picture bitmap;
    if (!readWholeFile(WideToUtf8(imageName), kMaxPictureFileBytes, &bytes) ||
        !bitmap.loadBounded(bytes.data(), bytes.size(), kMaxImageSide) || bitmap.isNull())
        return 0;
    OwnedObject image(MakeBitmapXObject(doc->getXRef(), bitmap));
    if (!image) return 0;
    return win_->stampImage(first, last, image.get(), x, y, width, height, procSetName);
}

int DocumentSession::enablePages(std::string_view list, bool readable, const std::string& text) {
    PDFDoc* doc = document();
    if (!doc) return 0;
    const int count = doc->getNumPages();
    for (const PageRange& range : ParsePageList(list)) {
        // Only the pages that exist: a range such as 1-2000000000 costs no
        // more than the document's pages.
        const int from = std::max(range.first, 1), to = std::min(range.last, count);
        for (int p = from; p <= to; ++p)
            if (Page* page = doc->getPage(p)) page->setReadable(readable);
    }
    win_->setUnreadablePageText(WideToUtf8(AnsiToWide(text)));
    RequestRepaint(false);
    return 1;
}

namespace {

// The first widget of the form field named name; null when there is none.
FormWidget* firstWidget(PDFDoc* doc, const std::u16string& name) {
    Form* form = doc ? doc->getCatalog()->getForm() : nullptr;
    if (!form) return nullptr;
    const GWideString wide(name.c_str());
    FormField* field = form->findFieldByName(&wide);
    return field && field->getNumWidgets() > 0 ? field->getWidget(0) : nullptr;
}

}  // namespace

int DocumentSession::importFieldValue(const std::u16string& name, const std::u16string& value) {
    FormWidget* widget = firstWidget(document(), name);
    if (!widget) return 0;
    const GWideString text(value.c_str());
    const bool set = widget->setValueText(&text);
    // The value is now part of the page: no longer a field the person
    // fills in.
    if (Annot* annot = widget->getAnnot()) annot->setSubtype("WContent");
    RequestRepaint(false);
    return set ? 1 : 0;
}

std::u16string DocumentSession::exportFieldValue(const std::u16string& name) {
    FormWidget* widget = firstWidget(document(), name);
    GWideString value;
    if (!widget || !widget->getValueText(&value)) return {};
    return std::u16string(value.getCString(), static_cast<size_t>(value.getLength()));
}

int DocumentSession::grayDocument() {
    PDFDoc* doc = document();
    if (!doc) return 0;
    return win_->convertPagesToGray(1, doc->getNumPages());
}

}  // namespace quillon
