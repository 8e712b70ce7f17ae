// Stream objects made from bytes and the Form and Image XObject builders: the
// dictionaries they fill, the content they draw with, and a small page that
// uses them, checked by qpdf and rendered by pdftoppm.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CFileWriter.h"
#include "core/pdf/edit/ObjectText.h"
#include "core/pdf/edit/XObject.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Decodes with zlib's uncompress into a buffer one byte larger than the expected length, so an
// output one byte too long still comes back and fails the comparison; a longer output or bad data
// returns the marker string, which also never equals real content.
std::string inflateAll(const std::string& in, size_t expected) {
    std::string out(expected + 1, '\0');
    // Holds the buffer capacity going in and the decoded length coming out.
    uLongf n = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                   reinterpret_cast<const Bytef*>(in.data()), in.size()) != Z_OK)
        return "<bad deflate data>";
    out.resize(n);
    return out;
}

// Gives the names in an array in order, with "?" in place of any entry that is not a name, so a
// wrong entry shows where it sits.
std::vector<std::string> names(Object* array) {
    std::vector<std::string> out;
    for (int i = 0; i < array->arrayLength(); ++i) {
        Object* v = array->arrayGetNF(i);
        out.push_back(v->isName() ? v->getName() : "?");
    }
    return out;
}

// Reads each entry with getNum; the Mask check below expects an empty vector for an absent key, so
// that object must report a length of 0.
std::vector<double> numbers(Object* array) {
    std::vector<double> out;
    for (int i = 0; i < array->arrayLength(); ++i) out.push_back(array->arrayGetNF(i)->getNum());
    return out;
}

// ---- XRef::makeStream ----------------------------------------------------------

TEST(MakeStreamTest, StoresTheBytesAndNamesTheFilterOfEachKind) {
    // Only the Flate kind encodes; the others take bytes already encoded.
    struct Row {
        int kind;
        // Null means the dictionary must have no Filter key.
        const char* filter;
    };
    // Kind 7 is left out here because it deflates and has its own test; kinds 10 and -1 name no
    // filter.
    const Row rows[] = {{0, nullptr},     {1, "ASCIIHexDecode"},  {2, "ASCII85Decode"},
                        {3, "LZWDecode"}, {4, "RunLengthDecode"}, {5, "CCITTFaxDecode"},
                        {6, "DCTDecode"}, {8, "JBIG2Decode"},     {9, "JPXDecode"},
                        {10, nullptr},    {-1, nullptr}};
    // 17 bytes with a NUL and a 0xFF inside; the explicit length keeps the bytes after the NUL.
    const std::string bytes("stored\0as \xff given", 17);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // A fresh document per row, so each dictionary can be checked to belong to it.
        XRef doc;
        Object* dict = nullptr;
        Stream* s = doc.makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, row.kind);
        ASSERT_NE(s, nullptr);
        ObjSlot obj;
        // The stream is wrapped in an object so the stored bytes can be read back without
        // decoding.
        Object::makeStream(obj.out(), s);
        ASSERT_TRUE(dict && dict->isDict());
        EXPECT_EQ(obj->streamGetDict(), dict);
        EXPECT_EQ(dict->getXRef(), &doc);
        // Length is the count of bytes given, because these kinds store the bytes without encoding
        // them.
        EXPECT_EQ(dict->dictGet("Length")->getInt(), 17);
        Object* filter = dict->dictGet("Filter");
        if (row.filter) {
            EXPECT_TRUE(filter->isNameNamed(row.filter));
        } else {
            EXPECT_TRUE(filter->isNull());
            // Without a filter the stream reads the bytes as they are.
            EXPECT_EQ(test::readStream(s, 512), bytes);
        }
        // For every kind here the stored bytes are exactly the input, whatever filter is named.
        EXPECT_EQ(test::storedStreamBytes(obj.get()), bytes);
    }
}

TEST(MakeStreamTest, FlateKindStoresDeflatedBytes) {
    std::string text;
    // 400 lines built from 37 distinct texts repeat heavily, so deflating them must shrink them
    // below a quarter.
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i % 37) + " of the content\r\n";
    XRef doc;
    Object* dict = nullptr;
    Stream* s = doc.makeStream(text.data(), static_cast<int>(text.size()), &dict, 7);
    ASSERT_NE(s, nullptr);
    ObjSlot obj;
    Object::makeStream(obj.out(), s);
    EXPECT_TRUE(dict->dictGet("Filter")->isNameNamed("FlateDecode"));
    const std::string stored = test::storedStreamBytes(obj.get());
    // Length counts the deflated bytes that are stored, not the 400 lines.
    EXPECT_EQ(dict->dictGet("Length")->getInt(), static_cast<int>(stored.size()));
    EXPECT_LT(stored.size(), text.size() / 4);
    EXPECT_EQ(inflateAll(stored, text.size()), text);
}

TEST(MakeStreamTest, NoBytesGiveNoStream) {
    XRef doc;
    const char b[] = "x";
    struct Row {
        const void* bytes;
        int count;
    };
    // A null pointer, a zero count and a negative count are each refused, for the plain kind and
    // the Flate kind alike, and the slot stays null.
    for (const Row& row : {Row{nullptr, 5}, Row{b, 0}, Row{b, -3}}) {
        for (int kind : {0, 7}) {
            Object* dict = nullptr;
            EXPECT_EQ(doc.makeStream(row.bytes, row.count, &dict, kind), nullptr);
            EXPECT_EQ(dict, nullptr);
        }
    }
}

TEST(MakeStreamTest, DictionarySlotIsKeptOrFilled) {
    XRef doc;
    const char bytes[] = "abc";
    // A dictionary in the slot is used as it is, with its other keys.
    Object* given = Object::makeDict(nullptr, false, &doc);
    given->dictSet("Keep", Object::makeInt(nullptr, 7));
    Object* slot = given;
    // Kind 0 with a dictionary in the slot: the stream takes that dictionary, keeps its other keys
    // and leaves the slot pointing at it.
    Retained<Stream> a(doc.makeStream(bytes, 3, &slot, 0));
    EXPECT_EQ(slot, given);
    EXPECT_EQ(given->dictGet("Keep")->getInt(), 7);
    EXPECT_EQ(a->getDict(), given);
    // Anything else in the slot is replaced by a new dictionary of the document.
    Object* other = Object::makeName(nullptr, "NotADict");
    slot = other;
    // Kind 7 with a name in the slot: a new dictionary of doc replaces it in the slot.
    Retained<Stream> b(doc.makeStream(bytes, 3, &slot, 7));
    ASSERT_TRUE(slot->isDict());
    EXPECT_EQ(slot->getXRef(), &doc);
    EXPECT_EQ(b->getDict(), slot);
    // No slot at all: the stream still has its dictionary.
    Retained<Stream> c(doc.makeStream(bytes, 3, nullptr, 0));
    ASSERT_NE(c->getDict(), nullptr);
    EXPECT_EQ(c->getDict()->dictGet("Length")->getInt(), 3);
}

// ---- XObject builders --------------------------------------------------------

XImage* grayImage(XRef* doc, double width, double height, bool compress = false) {
    // Pixel counts truncate the sizes, while the dictionary keeps the sizes as given.
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // One byte per pixel, since the image below is gray with 8 bits per component.
    const std::string pixels(static_cast<size_t>(w * h), '\x80');
    // Colour type 1, 8 bits, keys of -1 so no Mask, one colour, placed at 0,0 with no rotation.
    return new XImage(doc, pixels.data(), w * h, width, height, 1, 8, -1, -1, 1, 0, 0, 0, compress);
}

TEST(XObjectTest, FormDrawsImagesAddedUnderNames) {
    XRef doc;
    std::unique_ptr<XImage> im0(grayImage(&doc, 100, 50));
    std::unique_ptr<XImage> im1(grayImage(&doc, 100, 50, true));
    XForm form(&doc, 1, 0, 0, 100, 50);
    ASSERT_TRUE(form.addXObject(im0.get(), "Im0"));
    ASSERT_TRUE(form.addXObject(im1.get(), "Im1"));
    // Each image adds a q ... cm / Do Q group that scales the unit square to the image's width and
    // height.
    EXPECT_STREQ(form.getContent()->getCString(),
                 "q 100 0 0 50 0 0 cm\r\n/Im0 Do Q\r\nq 100 0 0 50 0 0 cm\r\n/Im1 Do Q\r\n");

    Object* dict = form.getDict();
    EXPECT_TRUE(dict->dictGet("Type")->isNameNamed("XObject"));
    EXPECT_TRUE(dict->dictGet("Subtype")->isNameNamed("Form"));
    EXPECT_EQ(numbers(dict->dictGet("BBox")), (std::vector<double>{0, 0, 100, 50}));
    EXPECT_EQ(numbers(dict->dictGet("Matrix")), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(dict->dictGetNF("Matrix")->arrayGetNF(0)->isReal());
    EXPECT_EQ(dict->dictGet("FormType")->getInt(), 1);
    Object* resources = dict->dictGet("Resources");
    // Each gray image appends ImageB to the procedure set, with no check for one already there, so
    // two images give it twice.
    EXPECT_EQ(names(resources->dictGet("ProcSet")),
              (std::vector<std::string>{"PDF", "ImageB", "ImageB"}));
    // Each image is an indirect object of its own, referred to by name.
    Object* xobjects = resources->dictGet("XObject");
    for (auto [name, image] : {std::pair{"Im0", im0.get()}, std::pair{"Im1", im1.get()}}) {
        Object* imageObj = image->getStreamObject();
        ASSERT_TRUE(imageObj->isStream());
        EXPECT_TRUE(imageObj->isIndirect(&doc));
        Object* r = xobjects->dictGetNF(name);
        ASSERT_TRUE(r->isRef());
        EXPECT_EQ(r->getRefNum(), imageObj->getObjNum());
        // dictGet resolves the reference to the very image object, while dictGetNF shows the
        // reference itself.
        EXPECT_EQ(xobjects->dictGet(name), imageObj);
    }

    Object* formObj = form.getStreamObject();
    ASSERT_TRUE(formObj->isStream());
    EXPECT_TRUE(formObj->isIndirect(&doc));
    EXPECT_EQ(form.getStreamObject(), formObj);  // made once
    // The form's stored bytes are its content text unchanged, not deflated.
    EXPECT_EQ(test::storedStreamBytes(formObj), form.getContent()->getCString());
    EXPECT_EQ(formObj->streamGetDict(), dict);
}

TEST(XObjectTest, AddingAfterTheStreamWasMadeRegistersANewOne) {
    XRef doc;
    std::unique_ptr<XImage> im(grayImage(&doc, 4, 2));
    XForm form(&doc, 1, 0, 0, 4, 2);
    ASSERT_TRUE(form.addXObject(im.get(), "A"));
    Object* first = form.getStreamObject();
    const int firstNum = first->getObjNum();
    ASSERT_TRUE(form.addXObject(im.get(), "B"));
    Object* second = form.getStreamObject();
    ASSERT_TRUE(second->isStream());
    // The later addXObject makes getStreamObject register a new object holding the longer content.
    EXPECT_NE(second->getObjNum(), firstNum);
    EXPECT_EQ(test::storedStreamBytes(second),
              "q 4 0 0 2 0 0 cm\r\n/A Do Q\r\nq 4 0 0 2 0 0 cm\r\n/B Do Q\r\n");
    // The first one stays in the document.
    EXPECT_TRUE(doc.fetch(firstNum)->isStream());
}

TEST(XObjectTest, EmptyContentMakesNoStream) {
    XRef doc;
    XForm empty(&doc, 1, 0, 0, 10, 10);
    // A form with no content gives an empty object instead of a stream.
    EXPECT_TRUE(empty.getStreamObject()->isNone());
    // Counted before outer is made, so neither its construction nor the refused add may register
    // anything.
    const int entries = doc.getNumEntries();
    // Drawing it would name a resource that does not exist.
    XForm outer(&doc, 1, 0, 0, 10, 10);
    EXPECT_FALSE(outer.addXObject(&empty, "Fm0"));
    EXPECT_EQ(outer.getContent()->getLength(), 0);
    EXPECT_TRUE(outer.getDict()->dictGet("Resources")->dictGet("XObject")->isNull());
    EXPECT_EQ(doc.getNumEntries(), entries);
}

TEST(XObjectTest, FormsNestAndImagesHoldNothing) {
    XRef doc;
    std::unique_ptr<XImage> im(grayImage(&doc, 3, 3));
    auto inner = std::make_unique<XForm>(&doc, 1, 0, 0, 3, 3);
    ASSERT_TRUE(inner->addXObject(im.get(), "Im0"));
    XForm outer(&doc, 1, 0, 0, 3, 3);
    ASSERT_TRUE(outer.addXObject(inner.get(), "Fm0"));
    // A form draws with a bare Do, without the q/cm group an image gets.
    EXPECT_STREQ(outer.getContent()->getCString(), "/Fm0 Do\r\n");
    // A form needs no procedure set beyond the one it starts with.
    EXPECT_EQ(names(outer.getDict()->dictGet("Resources")->dictGet("ProcSet")),
              (std::vector<std::string>{"PDF"}));
    // An image cannot hold other XObjects, and a null XObject is refused.
    EXPECT_FALSE(im->addXObject(inner.get(), "Fm0"));
    EXPECT_FALSE(outer.addXObject(nullptr, "X"));
    // Deleting through the base leaves the registered object in the document.
    const int innerNum = inner->getStreamObject()->getObjNum();
    std::unique_ptr<XObject> base(inner.release());
    // The XForm is destroyed through the XObject base.
    base.reset();
    EXPECT_TRUE(doc.fetch(innerNum)->isStream());
}

TEST(XObjectTest, ImageDictionaryFromTheParameters) {
    struct Row {
        const char* what;
        double width, height;
        int colorType, keyLow, keyHigh, colors, rotation;
        const char* colorSpace;
        std::vector<double> mask;  // empty: no "Mask"
        int expectWidth;
    };
    // The keys pack one byte per component, lowest byte first, and Mask pairs them low then high:
    // 0x00332211 and 0x00665544 give 0x11,0x44, 0x22,0x55, 0x33,0x66. A key of -1 gives no Mask;
    // colour type 1 names DeviceGray, 2 DeviceRGB, 3 DeviceCMYK, and 7 names none.
    const Row rows[] = {
        {"white is transparent",
         2,
         1,
         2,
         0x00FFFFFF,
         0x00FFFFFF,
         3,
         0,
         "DeviceRGB",
         {255, 255, 255, 255, 255, 255},
         2},
        {"keys per component",
         2,
         1,
         2,
         0x00332211,
         0x00665544,
         3,
         0,
         "DeviceRGB",
         {0x11, 0x44, 0x22, 0x55, 0x33, 0x66},
         2},
        {"width truncated", 99.9, 1, 1, -1, 0, 1, 0, "DeviceGray", {}, 99},
        {"cmyk, rotated", 2, 2, 3, 5, -1, 4, 90, "DeviceCMYK", {}, 2},
        {"no colour space", 1, 1, 7, 0, 0, 1, 0, nullptr, {0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        XRef doc;
        // 64 bytes fit none of the sizes; they are stored as given, whatever the width and height.
        const std::string pixels(64, '\x11');
        XImage im(&doc, pixels.data(), static_cast<int>(pixels.size()), row.width, row.height,
                  row.colorType, 8, row.keyLow, row.keyHigh, row.colors, 10, 20, row.rotation,
                  false);
        Object* d = im.getDict();
        EXPECT_TRUE(d->dictGet("Type")->isNameNamed("XObject"));
        EXPECT_TRUE(d->dictGet("Subtype")->isNameNamed("Image"));
        // BBox starts at the position 10,20 and uses the width untruncated, so 99.9 gives 109.9.
        EXPECT_EQ(numbers(d->dictGet("BBox")),
                  (std::vector<double>{10, 20, 10 + row.width, 20 + row.height}));
        EXPECT_EQ(d->dictGet("BitsPerComponent")->getInt(), 8);
        Object* cs = d->dictGet("ColorSpace");
        if (row.colorSpace)
            EXPECT_TRUE(cs->isNameNamed(row.colorSpace));
        else
            EXPECT_TRUE(cs->isNull());
        if (row.rotation > 0)
            EXPECT_EQ(d->dictGet("Rotate")->getInt(), row.rotation);
        else
            EXPECT_TRUE(d->dictGet("Rotate")->isNull());
        EXPECT_EQ(numbers(d->dictGet("Mask")), row.mask);
        ASSERT_TRUE(d->dictGet("Width")->isInt());
        EXPECT_EQ(d->dictGet("Width")->getInt(), row.expectWidth);
        EXPECT_EQ(d->dictGet("Height")->getInt(), static_cast<int>(row.height));
        Object* parms = d->dictGet("DecodeParms");
        // DecodeParms is an array of one dictionary whose Columns and Rows repeat the truncated
        // width and height.
        ASSERT_EQ(parms->arrayLength(), 1);
        Object* p = parms->arrayGet(0);
        EXPECT_EQ(p->dictGet("Columns")->getInt(), row.expectWidth);
        EXPECT_EQ(p->dictGet("Colors")->getInt(), row.colors);
        EXPECT_EQ(p->dictGet("Rows")->getInt(), static_cast<int>(row.height));
        // Registered at once, with the pixels stored as they came.
        Object* obj = im.getStreamObject();
        ASSERT_TRUE(obj->isStream());
        EXPECT_TRUE(obj->isIndirect(&doc));
        EXPECT_EQ(test::storedStreamBytes(obj), pixels);
        GString op;
        ASSERT_TRUE(im.appendDrawOp(&op, "Im9"));
        // The draw op scales by the truncated sizes and never translates by the 10,20 position.
        EXPECT_EQ(std::string(op.getCString()), "q " + std::to_string(row.expectWidth) + " 0 0 " +
                                                    std::to_string(static_cast<int>(row.height)) +
                                                    " 0 0 cm\r\n/Im9 Do Q\r\n");
    }
}

TEST(XObjectTest, ImageDrawNeedsWidthAndHeight) {
    XRef doc;
    std::unique_ptr<XImage> im(grayImage(&doc, 2, 2));
    // Without Height the draw op cannot be built.
    im->getDict()->dictRemove("Height");
    GString op;
    EXPECT_FALSE(im->appendDrawOp(&op, "Im0"));
    XForm form(&doc, 1, 0, 0, 2, 2);
    EXPECT_FALSE(form.addXObject(im.get(), "Im0"));
    // The failed draw leaves op untouched, and the failed add makes no XObject resource.
    EXPECT_EQ(op.getLength(), 0);
    EXPECT_TRUE(form.getDict()->dictGet("Resources")->dictGet("XObject")->isNull());
}

TEST(XObjectTest, SetBBoxAndAGivenDictionary) {
    XRef doc;
    Object* given = Object::makeDict(nullptr, false, &doc);
    given->dictSet("Interpolate", Object::makeBool(nullptr, true));
    const char px[4] = {1, 2, 3, 4};
    // The trailing argument is the dictionary to fill; with compress set it receives FlateDecode
    // next to its own Interpolate key.
    XImage im(&doc, px, 4, 2, 2, 1, 8, -1, -1, 1, 0, 0, 0, true, given);
    EXPECT_EQ(im.getDict(), given);
    EXPECT_TRUE(given->dictGet("Interpolate")->getBool());
    EXPECT_TRUE(given->dictGet("Filter")->isNameNamed("FlateDecode"));
    EXPECT_EQ(inflateAll(test::storedStreamBytes(im.getStreamObject()), 4), std::string(px, 4));
    im.setBBox(1, 2, 3, 4.5);
    EXPECT_EQ(numbers(given->dictGet("BBox")), (std::vector<double>{1, 2, 3, 4.5}));
    // setBBox writes reals even for whole numbers such as 1.
    EXPECT_TRUE(given->dictGetNF("BBox")->arrayGetNF(0)->isReal());
}

// ---- A page drawn with the builders ------------------------------------------

// Writes every object of doc as a classic PDF file with catalog `root`.
bool writeDocument(XRef* doc, int root, const std::string& path) {
    CFileWriter w(path.c_str());
    if (!w.isOpen()) return false;
    w.writeString("%PDF-1.4\r\n");
    const int n = doc->getNumEntries();
    std::vector<int64_t> offsets;
    // Entries run from 1 to n-1, since entry 0 is the head of the free list written as the first
    // xref line.
    for (int i = 1; i < n; ++i) {
        // The position before each object is its offset for the cross-reference table.
        offsets.push_back(w.getPos());
        w.writeFormat("%d 0 obj\r\n", i);
        doc->fetch(i)->writeTo(&w, nullptr, i, 0, 2);
        w.writeString("\r\nendobj\r\n");
    }
    const int64_t xref = w.getPos();
    w.writeFormat("xref\r\n0 %d\r\n0000000000 65535 f\r\n", n);
    // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, the
    // letter n and CR LF.
    for (int64_t off : offsets) w.writeFormat("%010lld 00000 n\r\n", static_cast<long long>(off));
    // The %%%% in the format prints %%, so the file ends with %%EOF.
    w.writeFormat("trailer\r\n<</Size %d /Root %d 0 R>>\r\nstartxref\r\n%lld\r\n%%%%EOF\r\n", n,
                  root, static_cast<long long>(xref));
    // The close result is returned, so a failed write fails the test.
    return w.close();
}

TEST(XObjectTest, PageDrawnWithFormsAndImagesRenders) {
    XRef doc;
    // 100 by 50 pixels, red on the left and blue on the right, deflated; red
    // is keyed out, so the page shows white there.
    std::string rgb;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            rgb += x < 50 ? std::string("\xff\x00\x00", 3) : std::string("\x00\x00\xff", 3);
    ASSERT_EQ(rgb.size(), 100u * 50 * 3);
    // Keys 0x0000FF give Mask 255,255, 0,0, 0,0, which matches only pure red (255,0,0), so the
    // left half is keyed out while the blue half draws.
    XImage colour(&doc, rgb.data(), static_cast<int>(rgb.size()), 100, 50, 2, 8, 0x0000FF, 0x0000FF,
                  3, 0, 0, 0, true);
    // All zero bytes, so the gray image draws black.
    const std::string black(100 * 50, '\0');
    XImage gray(&doc, black.data(), static_cast<int>(black.size()), 100, 50, 1, 8, -1, -1, 1, 0, 0,
                0, false);
    XForm fm0(&doc, 1, 0, 0, 100, 50);
    XForm fm1(&doc, 1, 0, 0, 100, 50);
    ASSERT_TRUE(fm0.addXObject(&colour, "Im0"));
    // Each form has its own resources, so both can use the name Im0.
    ASSERT_TRUE(fm1.addXObject(&gray, "Im0"));

    // Fm0 draws at the page origin, and Fm1 is moved 100 right and 50 up onto the 200 by 100 page.
    const std::string content = "q /Fm0 Do Q\r\nq 1 0 0 1 100 50 cm /Fm1 Do Q\r\n";
    Object* contentDict = nullptr;
    // Kind 0 stores the content text plainly.
    Stream* cs = doc.makeStream(content.data(), static_cast<int>(content.size()), &contentDict, 0);
    ASSERT_NE(cs, nullptr);
    // Made with true and doc, like the dictionaries below, so writeDocument's fetch of every entry
    // writes it and catalog gets the number passed as the root.
    Object* contents = Object::makeStream(nullptr, cs, true, &doc);

    Object* page = Object::makeDict(nullptr, true, &doc);
    Object* pages = Object::makeDict(nullptr, true, &doc);
    Object* catalog = Object::makeDict(nullptr, true, &doc);
    catalog->dictSet("Type", Object::makeName(nullptr, "Catalog"));
    catalog->dictSet("Pages", pages);
    pages->dictSet("Type", Object::makeName(nullptr, "Pages"));
    pages->dictSet("Count", Object::makeInt(nullptr, 1));
    // dictSet returns the value it stored, so the page is appended to the new Kids array.
    pages->dictSet("Kids", Object::makeArray(nullptr))->arrayInsert(page);
    page->dictSet("Type", Object::makeName(nullptr, "Page"));
    page->dictSet("Parent", pages);
    Object* box = page->dictSet("MediaBox", Object::makeArray(nullptr));
    for (int v : {0, 0, 200, 100}) box->arrayInsert(Object::makeInt(nullptr, v));
    page->dictSet("Contents", contents);
    Object* xobjects = page->dictSet("Resources", Object::makeDict(nullptr))
                           ->dictSet("XObject", Object::makeDict(nullptr));
    // The forms' registered stream objects go in the page's XObject resources under the names the
    // content uses.
    xobjects->dictSet("Fm0", fm0.getStreamObject());
    xobjects->dictSet("Fm1", fm1.getStreamObject());

    test::TempDir dir;
    const std::string path = (dir / "drawn.pdf").string();
    ASSERT_TRUE(writeDocument(&doc, catalog->getObjNum(), path));
    EXPECT_TRUE(test::qpdfChecksClean(path));

    // At 72 dpi one pixel is one unit, so the page renders as 200 by 100 pixels.
    const test::PpmImage drawn = test::pdftoppmPage(path, 1, 72);
    ASSERT_EQ(drawn.run.exitCode, 0) << drawn.run.err;
    ASSERT_EQ(drawn.width, 200);
    ASSERT_EQ(drawn.height, 100);
    ASSERT_EQ(drawn.maxval, 255);
    const std::string& ppm = drawn.pixels;
    ASSERT_EQ(ppm.size(), 200u * 100u * 3u);
    // PDF y counts up from the bottom and rows count down: row 75 is PDF y 25, inside the colour
    // image at the origin; row 25 is PDF y 75, inside the moved gray image.
    auto pixel = [&](int x, int y) {  // y counts rows from the top
        // Rows are stored top to bottom at 3 bytes a pixel.
        const size_t at = (static_cast<size_t>(y) * 200 + x) * 3;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", static_cast<unsigned char>(ppm[at]),
                      static_cast<unsigned char>(ppm[at + 1]),
                      static_cast<unsigned char>(ppm[at + 2]));
        return std::string(hex);
    };
    struct Probe {
        int x, y;
        const char* rgb;
    };
    const Probe probes[] = {
        {25, 75, "ffffff"},   // keyed-out red
        {75, 75, "0000ff"},   // blue half of the colour image
        {150, 25, "000000"},  // the gray image, moved up and right
        {150, 75, "ffffff"},  // nothing drawn
        {25, 25, "ffffff"},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace quillon
