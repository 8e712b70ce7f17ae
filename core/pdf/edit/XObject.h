#pragma once
// Builders of new Form and Image XObjects: the appearances of seals and
// handwriting and the images stamped on pages. A builder owns the stream
// dictionary it fills and registers each stream object it makes as a new
// indirect object of its document; those objects stay in the document when
// the builder goes.

#include <memory>

#include "core/pdf/Object.h"

namespace quillon {

class GString;
class Stream;
class XRef;

class XObject {
  public:
    // The dictionary is dict when given, else a new direct dictionary of
    // owner; it gets "Subtype", "Type" /XObject and "BBox".
    XObject(XRef* owner, const char* subtype, double x0, double y0, double x1, double y1,
            Object* dict = nullptr);
    // Releases the stream object and the dictionary slot and deletes the
    // content. Virtual so a builder may be deleted through its base.
    virtual ~XObject();
    XObject(const XObject&) = delete;
    XObject& operator=(const XObject&) = delete;

    // The stream object, made from the content and registered as a new
    // indirect object the first time (and again after the content grew).
    // The shared none object while the content is empty.
    virtual Object* getStreamObject();
    // Draws other under name: adds it to "Resources"/"XObject", appends its
    // drawing operator to the content and its procedure set to "ProcSet".
    virtual bool addXObject(XObject* other, const char* name);
    // Appends the operators that draw this XObject under name to content.
    virtual bool appendDrawOp(GString* content, const char* name) = 0;
    // Appends the procedure set this XObject needs to name; false when it
    // needs none.
    virtual bool getProcSet(GString* name) = 0;

    // "BBox" becomes [x0 y0 x1 y1] as reals.
    void setBBox(double x0, double y0, double x1, double y1);

    Object* getDict() const { return dict_.get(); }
    const GString* getContent() const { return content_.get(); }
    XRef* getOwner() const { return owner_; }

  protected:
    // Declared in the reverse of the order they go in: the stream object,
    // then the dictionary, then the content.
    XRef* owner_ = nullptr;
    std::unique_ptr<GString> content_;
    Retained<Object> dict_;
    Stream* madeStream_ = nullptr;
    ObjSlot streamObj_;
};

// A Form XObject: "Matrix" [1 0 0 1 0 0], "FormType" and "Resources" with
// "ProcSet" [/PDF].
class XForm : public XObject {
  public:
    XForm(XRef* owner, int formType, double x0, double y0, double x1, double y1);
    ~XForm() override;

    // "/name Do" with CR LF.
    bool appendDrawOp(GString* content, const char* name) override;
    bool getProcSet(GString* name) override;
};

// An Image XObject over pixel bytes, registered as a new indirect object at
// once. Colour types 1, 2, 3 are DeviceGray, DeviceRGB and DeviceCMYK.
// Colour keys are colours packed as 0x00BBGGRR; when both are 0 or more they
// become a colour-key "Mask".
class XImage : public XObject {
  public:
    XImage(XRef* owner, const void* pixels, int byteCount, double width, double height,
           int colorType, int bitsPerComponent, int colorKeyLow, int colorKeyHigh, int colors,
           double x, double y, int rotation, bool compress, Object* dict = nullptr);
    ~XImage() override;

    // An image holds no other XObjects.
    bool addXObject(XObject* other, const char* name) override;
    // Scales the unit square to "Width" by "Height" and draws the image.
    bool appendDrawOp(GString* content, const char* name) override;
    // "ImageB".
    bool getProcSet(GString* name) override;
};

}  // namespace quillon
