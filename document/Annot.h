#pragma once
// One annotation of a page, bound to its page and to its dictionary in the
// document's object model, so every change made through it is saved by the
// incremental writer. Besides the rectangle, flags, border style and chosen
// appearance it keeps two appearance dictionaries of our own beside "AP":
// "KZP", read when a seal has no standard appearance, and "WM", drawn before
// the appearance only when printing.
//
// Everything read here comes from the file: "Parent" chains are followed
// with a visited set and a depth bound, and every value is checked for its
// kind before use.

#include <memory>
#include <string>

#include "core/pdf/Object.h"

namespace quillon {

class AnnotBorderStyle;
class GString;
class Page;
class XRef;
struct PrintOptions;

// The subtype of every seal annotation (matched without regard to case).
inline constexpr const char* kSealAnnotSubtype = "Tarnwell:AddSeal";

// The annotation flags ("F") that drawing looks at.
enum AnnotFlag {
    annotFlagHidden = 2,
    annotFlagPrint = 4,
    annotFlagNoView = 32,
};

class Annot {
  public:
    // A "Parent" chain longer than this is not followed further.
    static constexpr int kMaxParentDepth = 64;

    // Reads dict (a dictionary, or a reference to one) for page.
    Annot(Object* dict, Page* page);
    ~Annot();
    Annot(const Annot&) = delete;
    Annot& operator=(const Annot&) = delete;

    // False when the dictionary was no dictionary.
    bool isOk() const { return usable_; }

    // ---- Reading ------------------------------------------------------------
    // The annotation dictionary (resolved).
    Object* getDict() const { return dict_.get(); }
    // The rectangle, normalised when read; as set by setRect after that.
    void getRect(double* x1, double* y1, double* x2, double* y2) const;
    double getHeight() const { return y2_ - y1_; }
    Page* getPage() const { return page_; }
    XRef* getXRef() const { return xref_; }
    // The number of the page, 0 without one.
    int getPageNum() const;
    // The appearance stream chosen for drawing (null when none); *appearDict
    // receives the dictionary it was chosen from (the shared null when none).
    Object* getAppearance(Object** appearDict = nullptr) const;
    // Subtype compared without case; false without a subtype.
    bool isSubtype(const char* name) const;
    // The Subtype name, null when the entry is no name.
    const char* getSubtype() const { return haveSubtype_ ? subtype_.c_str() : nullptr; }
    int getFlags() const { return flags_; }
    AnnotBorderStyle* getBorderStyle() const { return borderStyle_.get(); }
    // Set for a seal whose picture the print code draws itself: printing
    // leaves such an annotation out.
    bool getSealPrintFlag() const { return sealPrintFlag_ != 0; }
    void setSealPrintFlag(bool set) { sealPrintFlag_ = set ? 1 : 0; }

    // ---- Editing --------------------------------------------------------------
    // Stores "Rect" as four reals in the order given (not normalised) and
    // keeps the values. 0 without a dictionary, else 1.
    int setRect(double x1, double y1, double x2, double y2);
    // Stores "Subtype" as the name and keeps it. 0 without a dictionary or
    // name, else 1.
    int setSubtype(const char* name);
    // Installs stream as the normal appearance (under "AP"). 1 when it took
    // the place of an existing entry of AP; 0 when a new AP was made (the
    // appearance is installed then too) or nothing could be done.
    int setNormalAppearance(Object* stream);
    // Installs stream as our private appearance {N: stream} under "KZP"; it
    // becomes the appearance. 1, or 0 without a dictionary or stream.
    int setPrivateAppearance(Object* stream);
    // Installs stream as the print watermark {N: stream} under "WM"; the
    // appearance stays. 1, or 0 without a dictionary or stream.
    int setWatermarkAppearance(Object* stream);
    // Makes a form XObject of the content operators (FlateDecode, a new
    // indirect object; its resources name fontName, found through the
    // catalog when absent) and installs it with setNormalAppearance, whose
    // result is returned. Tells the page its content changed.
    int setAppearanceContent(const GString* content, const char* fontName);
    // The same appearance made for showing only: the annotation draws it, but
    // neither its dictionary nor the document changes, so no save writes it
    // (an unfiltered direct stream, held by the annotation alone). fallback:
    // the font put under fontName when neither the document nor the
    // annotation's page has one (null: none). 1, or 0 when nothing was made.
    int showAppearanceContent(const GString* content, const char* fontName, Object* fallback);

    // ---- Seal parts and fields ------------------------------------------------
    // Part index of a seal spread over pages: "ChildList" holds pairs (page
    // dictionary, annotation dictionary). False when there is no such part;
    // otherwise true, with *out the part's annotation (null when no page
    // holds it).
    bool getChild(int index, Annot** out);
    // The annotation named by "Parent", found on the page "P" names when the
    // catalog knows it, else over all pages; null when none.
    Annot* getParent();
    // The value of key in dict or, while null, in the "Parent" chain above
    // it; the shared null at the end of the chain (or when it loops or is
    // deeper than kMaxParentDepth).
    static Object* lookupInherited(Object* dict, const char* key);

    // ---- Drawing (the rendering engine draws what these choose) -----------------
    // Whether drawing for printOptions (null: the screen) shows this
    // annotation at all, by its flags: Hidden never, Print needed on paper,
    // NoView not on screen.
    bool isDrawn(const PrintOptions* printOptions) const;
    // True when printOptions ask for drawing as for printing.
    static bool isPrinting(const PrintOptions* printOptions);
    // The "WM" normal appearance stream, null when there is none.
    Object* getWatermarkAppearance() const;

    // ---- Field appearances -----------------------------------------------------
    // The buffer in which a generated appearance is written; made on first
    // use, owned by the annotation.
    GString* getAppearanceBuffer();
    // Builds the appearance of a widget annotation from its field and the
    // AcroForm dictionary and installs it with setAppearanceContent, through
    // the document's rendering engine (it measures the text with its fonts);
    // 0 for other annotations, when nothing was drawn or without an engine.
    // displayOnly: installed with showAppearanceContent instead, the
    // document left as it is (the appearances a form asks for on opening).
    int generateFieldAppearance(Object* acroForm, bool displayOnly = false);

  private:
    void load();
    // The appearance chosen from the appearance dictionary dict ("AP" or
    // "KZP") by "AS".
    void chooseAppearance(Object* dict);

    unsigned char sealPrintFlag_ = 0;
    Page* page_ = nullptr;
    XRef* xref_ = nullptr;
    std::string subtype_;
    bool haveSubtype_ = false;
    Retained<Object> appearance_;
    Retained<Object> appearDict_;
    std::unique_ptr<GString> appearBuf_;
    double x1_ = 0;
    double y1_ = 0;
    double x2_ = 0;
    double y2_ = 0;
    Retained<Object> dict_;
    int flags_ = 0;
    std::unique_ptr<AnnotBorderStyle> borderStyle_;
    bool usable_ = false;
};

}  // namespace quillon
