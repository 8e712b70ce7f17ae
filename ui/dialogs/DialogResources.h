#pragma once
// What the dialogs take from the embedded resources and language texts in
// the toolkit's terms: the dialog pictures, and file filters.

#include <QPixmap>
#include <string>
#include <string_view>

namespace quillon {

// The embedded dialog picture of that resource type ("JPEG", "BITMAP") and
// name; a transparent one leaves out the colour of its bottom-left pixel, as
// a bitmap shown transparent does. Null when there is none.
QPixmap DialogPicture(const char* type, std::u16string_view name, bool transparent);

// A language text that holds a file filter ("description|*.a;*.b") in the
// form the file dialogs take ("description (*.a *.b)").
std::u16string DialogFileFilter(int number);

}  // namespace quillon
