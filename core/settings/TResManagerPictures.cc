// The embedded pictures of the dialogs, shown in image controls. Apart from
// the rest of the store because decoding them goes through the drawing seam:
// a program that only reads texts and settings does not load its libraries.

#include <cstddef>

#include "core/settings/TResManager.h"
#include "platform/gfx/ImageControl.h"
#include "platform/gfx/Picture.h"

namespace quillon {

namespace {

// Decodes the embedded picture of that type and name as the type says (a
// JPEG image, a bitmap), copies it into a bitmap made transparent and shows
// it in the control.
bool showPicture(const char* type, const char* format, std::u16string_view name,
                 ImageControl* control) {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    if (!control || !ResFindPicture(type, name, &bytes, &size)) return false;
    Picture picture;
    if (!picture.loadFromBytes(bytes, size, format)) return false;
    picture.makeTransparent();
    control->setPicture(picture);
    return true;
}

}  // namespace

bool TResManager::LoadJpegImage(std::u16string_view name, ImageControl* control) const {
    return showPicture("JPEG", "JPEG", name, control);
}

bool TResManager::LoadBitmapImage(std::u16string_view name, ImageControl* control) const {
    return showPicture("BITMAP", "BMP", name, control);
}

bool ResLoadJpegImage(std::u16string_view name, ImageControl* control) {
    TResManager* store = ResStore();
    return store ? store->LoadJpegImage(name, control) : false;
}

bool ResLoadBitmapImage(std::u16string_view name, ImageControl* control) {
    TResManager* store = ResStore();
    return store ? store->LoadBitmapImage(name, control) : false;
}

}  // namespace quillon
