#pragma once
// Our PDF text form of an object, with the separators of serialisation
// layouts 0, 1 and 2. Used to show objects and to check that what we parse
// comes back the same. It never encrypts, sets offsets or repairs a Length,
// but like every serialisation it registers a direct stream held in an
// array or dictionary as a new object of its document.

#include <string>

namespace quillon {

class Object;

// Appends the PDF syntax of obj to out. Streams are written with their
// undecoded data; kinds without a written form (command excepted) add nothing.
void writeObjectText(Object* obj, std::string& out, int layout = 2);
std::string objectToText(Object* obj, int layout = 2);

}  // namespace quillon
