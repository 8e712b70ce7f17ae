// Field appearance streams: a widget drawn from its field's type, value,
// default appearance, border and background (the engine's part of the form,
// because measuring the text needs the PDF library's fonts).

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/AnnotBorderStyle.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/DefaultAppearance.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/Page.h"
#include "document/poppler/FieldAppearance.h"
#include "document/poppler/FieldText.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/PageBridge.h"

namespace quillon {

namespace {

// The control distance of a quarter circle drawn as a Bezier curve.
constexpr double kBezierCircle = 0.55228475;

bool nonEmptyArray(Object* obj) {
    return obj->isArray() && obj->arrayLength() >= 1;
}

// bytes as a literal string's content: '(', ')' and '\' escaped, bytes
// outside 32..127 as octal.
void appendLiteral(GString* out, const std::string& bytes) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out->append('\\');
            out->append(ch);
        } else if (c < 32 || c > 127) {
            out->appendf("\\{0:03o}", static_cast<int>(c));
        } else {
            out->append(ch);
        }
    }
}

// What a widget is drawn with when neither its field nor the form names a
// default appearance: Helvetica sized to the widget, in black, as readers
// draw such a form. Without it the text would select no font at all and
// stay invisible.
const char kFallbackAppearance[] = "/Helv 0 Tf 0 g";

// A font the fallback appearance selects (check marks swap in ZapfDingbats),
// by its tag and the dictionary the form gets when nothing holds that tag.
struct FallbackFont {
    const char* tag;
    const char* dict;
};
const FallbackFont kHelvetica = {
    "Helv", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
const FallbackFont kZapfDingbats = {"ZaDb",
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"};

// Gives the form's resources (DR) a font under font.tag when the document
// has none there or on a page: the text is measured with the form's
// resources, and the appearance takes its font from the same look-up. A
// font the file already has under the tag is used as it is.
void provideFallbackFont(Catalog* catalog, int pageNum, XRef* xref, Object* acroForm,
                         const FallbackFont& font) {
    if (!catalog || !xref || catalog->findFont(font.tag, pageNum)) return;
    Object* dr = acroForm->dictGet("DR");
    if (!dr->isDict()) {
        Object* fresh = nullptr;
        Object::makeDict(&fresh);
        dr = acroForm->dictSet("DR", fresh);
        if (!dr) return;
    }
    Object* fonts = dr->dictGet("Font");
    if (!fonts->isDict()) {
        Object* fresh = nullptr;
        Object::makeDict(&fresh);
        fonts = dr->dictSet("Font", fresh);
        if (!fonts) return;
    }
    if (Object* obj = xref->addDictFromText(font.dict)) fonts->dictSet(font.tag, obj);
}

// The fallback font as a direct dictionary of no document's tables, for an
// appearance made for showing only.
Retained<Object> directFont(XRef* xref, const FallbackFont& font) {
    Retained<Object> dict(Object::makeDict(nullptr, false, xref));
    dict->dictSet("Type", Object::makeName(nullptr, "Font"));
    dict->dictSet("Subtype", Object::makeName(nullptr, "Type1"));
    const bool dingbats = &font == &kZapfDingbats;
    dict->dictSet("BaseFont", Object::makeName(nullptr, dingbats ? "ZapfDingbats" : "Helvetica"));
    if (!dingbats) dict->dictSet("Encoding", Object::makeName(nullptr, "WinAnsiEncoding"));
    return dict;
}

// Half a circle, stroked: with side 1 the upper-left half from the upper
// right to the lower left, with -1 the lower-right half the other way.
void appendHalfCircle(GString* buf, double cx, double cy, double r, double side) {
    const double r2 = side * r / std::sqrt(2.0);
    const double a = (1 - kBezierCircle) * r2;
    const double b = (1 + kBezierCircle) * r2;
    const char* curve = "{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n";
    buf->appendf("{0:.2f} {1:.2f} m\n", cx + r2, cy + r2);
    buf->appendf(curve, cx + a, cy + b, cx - a, cy + b, cx - r2, cy + r2);
    buf->appendf(curve, cx - b, cy + a, cx - b, cy - a, cx - r2, cy - r2);
    buf->append("S\n");
}

}  // namespace

void appendColor(GString* buf, Object* colorArray, bool fill, int adjustment) {
    double c[4] = {0, 0, 0, 0};
    const int n = colorArray && colorArray->isArray() ? std::min(colorArray->arrayLength(), 4) : 0;
    for (int i = 0; i < n; ++i) {
        Object* v = colorArray->arrayGet(i);
        c[i] = v->isNum() ? v->getNum() : 0;
    }
    // CMYK is lightened by taking ink away.
    if (n == 4) adjustment = -adjustment;
    for (double& v : c) {
        if (adjustment > 0) v = v * 0.5 + 0.5;
        if (adjustment < 0) v = v * 0.5;
    }
    if (n == 4) {
        buf->appendf("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:c}\n", c[0], c[1], c[2], c[3],
                     fill ? 'k' : 'K');
    } else if (n == 3) {
        buf->appendf("{0:.2f} {1:.2f} {2:.2f} {3:s}\n", c[0], c[1], c[2], fill ? "rg" : "RG");
    } else {
        buf->appendf("{0:.2f} {1:c}\n", c[0], fill ? 'g' : 'G');
    }
}

void appendCircle(GString* buf, double cx, double cy, double r, bool fill) {
    const double k = kBezierCircle * r;
    const char* curve = "{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n";
    buf->appendf("{0:.2f} {1:.2f} m\n", cx + r, cy);
    buf->appendf(curve, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    buf->appendf(curve, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    buf->appendf(curve, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    buf->appendf(curve, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    buf->append(fill ? "f\n" : "s\n");
}

void appendCircleTopLeft(GString* buf, double cx, double cy, double r) {
    appendHalfCircle(buf, cx, cy, r, 1);
}

void appendCircleBottomRight(GString* buf, double cx, double cy, double r) {
    appendHalfCircle(buf, cx, cy, r, -1);
}

namespace {

// Appends a list box of count options (selected[i] for each) to buf, from
// option topIndex down, inside a border b wide.
void appendListBox(GString* buf, GString** texts, const bool* selected, double width, double height,
                   int count, int topIndex, const GString* da, GfxResources* resources,
                   int quadding, double b) {
    if (!texts || !selected || count < 1) return;
    DefaultAppearance tokens(da);
    const std::string fontName = tokens.fontName();
    std::vector<std::string> bytes(static_cast<size_t>(count));
    std::vector<double> widths(static_cast<size_t>(count));
    double widest = 0;
    for (int i = 0; i < count; ++i) {
        bool measured = false;
        widths[static_cast<size_t>(i)] = fieldTextWidth(resources, fontName, texts[i],
                                                        &bytes[static_cast<size_t>(i)], &measured);
        widest = std::max(widest, widths[static_cast<size_t>(i)]);
    }
    double size = tokens.fontSize();
    if (size <= 0) {
        const double byWidth = widest > 0 ? (width - 4 - 2 * b) / widest : height - 2 * b;
        size = std::max(0.0, std::floor(std::min(byWidth, height - 2 * b)));
        tokens.setFontSize(size);
    }
    double y = height - 1.1 * size;
    for (int i = std::max(0, topIndex); i < count; ++i) {
        // Options below the box would only be clipped away.
        if (size > 0 && y < -1.1 * size) break;
        const auto k = static_cast<size_t>(i);
        buf->append("q\n");
        if (selected[i]) {
            buf->append("0 g\n");
            buf->appendf("{0:.2f} {1:.2f} {2:.2f} {3:.2f} re f\n", b, y - 0.2 * size, width - 2 * b,
                         1.1 * size);
        }
        buf->append("BT\n");
        tokens.appendAt(buf, quaddedX(quadding, width, b, widths[k] * size), y);
        if (selected[i]) buf->append("1 g\n");
        buf->append("(");
        appendLiteral(buf, bytes[k]);
        buf->append(") Tj\nET\nQ\n");
        y -= 1.1 * size;
    }
}

}  // namespace

int generateFieldAppearance(Annot* annot, Object* acroForm, bool displayOnly) {
    if (!annot || !annot->isOk() || !annot->isSubtype("Widget") || !annot->getPage()) return 0;
    Page* page = annot->getPage();
    XRef* xref = annot->getXRef();
    Object* dict = annot->getDict();
    GString* buf = annot->getAppearanceBuffer();
    buf->clear();
    Object* mk = dict->dictGet("MK");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annot->getRect(&x1, &y1, &x2, &y2);
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const AnnotBorderStyle* borderStyle = annot->getBorderStyle();
    const double w = borderStyle ? borderStyle->getWidth() : 0;
    const int borderType = borderStyle ? borderStyle->getType() : annotBorderSolid;

    Object* bg = mk->dictGet("BG");
    if (nonEmptyArray(bg)) {
        appendColor(buf, bg, true, 0);
        buf->appendf("0 0 {0:.2f} {1:.2f} re f\n", dx, dy);
    }

    Object* ft = Annot::lookupInherited(dict, "FT");
    Object* ffObj = Annot::lookupInherited(dict, "Ff");
    const int ff = ffObj->isInt() ? ffObj->getInt() : 0;
    const bool radio = ft->isNameNamed("Btn") && (ff & Form::flagRadio);
    Object* caption = mk->dictGet("CA");
    Object* bc = mk->dictGet("BC");

    Object* borderColor = nonEmptyArray(bc) ? bc : (nonEmptyArray(bg) ? bg : nullptr);
    if (mk->isDict() && w > 0 && borderColor) {
        if (borderType == annotBorderDashed) {
            buf->append("[");
            for (double dash : borderStyle->getDash()) buf->appendf(" {0:.2f}", dash);
            buf->append("] 0 d\n");
        }
        const bool bevel = borderType == annotBorderBeveled;
        const bool raised = bevel || borderType == annotBorderInset;
        if (radio && !caption->isString()) {
            const double r = std::min(dx, dy) / 2;
            if (raised) {
                buf->appendf("{0:.2f} w\n", w / 2);
                appendColor(buf, borderColor, false, 0);
                appendCircle(buf, dx / 2, dy / 2, r - w / 4, false);
                appendColor(buf, borderColor, false, bevel ? 1 : -1);
                appendCircleTopLeft(buf, dx / 2, dy / 2, r - 3 * w / 4);
                appendColor(buf, borderColor, false, bevel ? -1 : 1);
                appendCircleBottomRight(buf, dx / 2, dy / 2, r - 3 * w / 4);
            } else {
                buf->appendf("{0:.2f} w\n", w);
                appendColor(buf, borderColor, false, 0);
                appendCircle(buf, dx / 2, dy / 2, r - w / 2, false);
            }
        } else {
            if (raised) {
                appendColor(buf, borderColor, true, bevel ? 1 : -1);
                buf->append("0 0 m\n");
                buf->appendf("0 {0:.2f} l\n", dy);
                buf->appendf("{0:.2f} {1:.2f} l\n", dx, dy);
                buf->appendf("{0:.2f} {1:.2f} l\n", dx - w, dy - w);
                buf->appendf("{0:.2f} {1:.2f} l\n", w, dy - w);
                buf->appendf("{0:.2f} {0:.2f} l\n", w);
                buf->append("f\n");
                appendColor(buf, borderColor, true, bevel ? -1 : 1);
                buf->append("0 0 m\n");
                buf->appendf("{0:.2f} 0 l\n", dx);
                buf->appendf("{0:.2f} {1:.2f} l\n", dx, dy);
                buf->appendf("{0:.2f} {1:.2f} l\n", dx - w, dy - w);
                buf->appendf("{0:.2f} {1:.2f} l\n", dx - w, w);
                buf->appendf("{0:.2f} {0:.2f} l\n", w);
                buf->append("f\n");
            } else if (borderType == annotBorderUnderlined) {
                buf->appendf("{0:.2f} w\n", w);
                appendColor(buf, borderColor, false, 0);
                buf->appendf("0 0 m {0:.2f} 0 l s\n", dx);
            } else {
                buf->appendf("{0:.2f} w\n", w);
                appendColor(buf, borderColor, false, 0);
                buf->appendf("{0:.2f} {0:.2f} {1:.2f} {2:.2f} re s\n", w / 2, dx - w, dy - w);
            }
            buf->appendf("{0:.2f} {0:.2f} {1:.2f} {2:.2f} re W n\n", w, dx - 2 * w, dy - 2 * w);
        }
    }

    Catalog* catalog = page->getCatalog();
    const int pageNum = annot->getPageNum();
    Object* daObj = Annot::lookupInherited(dict, "DA");
    if (!daObj->isString() && acroForm) daObj = acroForm->dictGet("DA");
    std::unique_ptr<GString> da;
    // A fallback font for showing only: the form's resources stay as they
    // are, the appearance's own resources name it.
    Retained<Object> shownFont, shownResources;
    if (daObj->isString()) {
        da.reset(daObj->getString()->copy());
    } else if (acroForm && acroForm->isDict()) {
        da = std::make_unique<GString>(kFallbackAppearance);
        // Check boxes and radio buttons with a caption draw a check mark;
        // a radio button without one draws a dot.
        const bool checkMark = ft->isNameNamed("Btn") && !(ff & Form::flagPushbutton) &&
                               (!radio || caption->isString());
        const FallbackFont& fallback = checkMark ? kZapfDingbats : kHelvetica;
        if (!displayOnly) {
            provideFallbackFont(catalog, pageNum, xref, acroForm, fallback);
        } else if (catalog && !catalog->findFont(fallback.tag, pageNum)) {
            shownFont = directFont(xref, fallback);
            shownResources = Retained<Object>(Object::makeDict(nullptr, false, xref));
            Object* fonts = shownResources->dictSet("Font", Object::makeDict(nullptr));
            if (fonts) fonts->dictSet(fallback.tag, shownFont.get());
        }
    }

    // The page's resources, with the form's default resources in front.
    std::shared_ptr<PopplerDocument> bridge = bridgeForPage(page);
    GfxResources pageLevel(xref, page->getResourceDict(), nullptr, bridge.get());
    Object* dr = acroForm ? acroForm->dictGet("DR") : Object::setNull(nullptr);
    std::unique_ptr<GfxResources> formLevel, shownLevel;
    if (dr->isDict()) formLevel = std::make_unique<GfxResources>(xref, dr, &pageLevel);
    GfxResources* resources = formLevel ? formLevel.get() : &pageLevel;
    if (shownResources) {
        shownLevel = std::make_unique<GfxResources>(xref, shownResources.get(), resources);
        resources = shownLevel.get();
    }

    FieldTextBox box;
    box.borderWidth = static_cast<int>(w);
    box.x1 = static_cast<int>(x1);
    box.y1 = static_cast<int>(y1);
    box.x2 = static_cast<int>(x2);
    box.y2 = static_cast<int>(y2);
    Object* qObj = Annot::lookupInherited(dict, "Q");
    const int quadding = qObj->isInt() ? qObj->getInt() : 0;
    std::string fontName;
    auto drawText = [&](const GString* text, const FieldTextStyle& style, int spacing) {
        box.lineSpacing = spacing;
        drawFieldText(catalog, pageNum, buf, 0, box, text, da.get(), resources, style, &fontName,
                      nullptr);
    };

    if (ft->isNameNamed("Btn")) {
        const GString* ca = caption->isString() ? caption->getString() : nullptr;
        Object* v = Annot::lookupInherited(dict, "V");
        Object* as = dict->dictGet("AS");
        FieldTextStyle centred;
        centred.quadding = 1;
        if (radio) {
            if (v->isName() && as->isName() && as->isNameNamed(v->getName())) {
                if (ca) {
                    centred.zapfDingbats = true;
                    drawText(ca, centred, 0);
                } else if (nonEmptyArray(bc)) {
                    appendColor(buf, bc, true, 0);
                    appendCircle(buf, dx / 2, dy / 2, std::min(dx, dy) * 0.2, true);
                }
            }
        } else if (!(ff & Form::flagPushbutton)) {
            // On is "Yes", or whatever on state the widget itself is in.
            const bool on =
                v->isName() && !v->isNameNamed("Off") &&
                (v->isNameNamed("Yes") || (as->isName() && as->isNameNamed(v->getName())));
            if (on) {
                const GString check("3");
                centred.zapfDingbats = true;
                drawText(ca ? ca : &check, centred, 0);
            }
        } else if (ca) {
            drawText(ca, centred, 0);
        }
    } else if (ft->isNameNamed("Tx")) {
        // A field with only a default value shows that one (the form keeps it
        // in memory instead of writing it as the value).
        Object* v = Annot::lookupInherited(dict, "V");
        if (!v->isString()) v = Annot::lookupInherited(dict, "DV");
        if (v->isString()) {
            FieldTextStyle style;
            style.multiline = (ff & Form::flagMultiline) != 0;
            Object* maxLen = Annot::lookupInherited(dict, "MaxLen");
            style.comb = (ff & Form::flagComb) && maxLen->isInt() ? maxLen->getInt() : 0;
            style.quadding = quadding;
            style.txMarker = true;
            drawText(v->getString(), style, 5);
        }
    } else if (ft->isNameNamed("Ch")) {
        Object* v = Annot::lookupInherited(dict, "V");
        if (ff & Form::flagCombo) {
            if (v->isString()) {
                FieldTextStyle style;
                style.quadding = quadding;
                style.txMarker = true;
                drawText(v->getString(), style, 0);
            }
        } else {
            Object* opt = dict->dictGet("Opt");
            const int count = opt->isArray() ? opt->arrayLength() : 0;
            std::vector<std::unique_ptr<GString>> texts;
            std::vector<GString*> textPtrs;
            std::unique_ptr<bool[]> chosen(new bool[static_cast<size_t>(std::max(count, 1))]());
            for (int i = 0; i < count; ++i) {
                Object* item = opt->arrayGet(i);
                if (item->isArray() && item->arrayLength() == 2) item = item->arrayGet(1);
                texts.push_back(std::make_unique<GString>(
                    item->isString() ? item->getString()->getCString() : "",
                    item->isString() ? item->getString()->getLength() : 0, 0));
                textPtrs.push_back(texts.back().get());
                const GString* t = texts.back().get();
                bool on = v->isString() && v->getString()->cmp(t) == 0;
                for (int k = 0; !on && v->isArray() && k < v->arrayLength(); ++k) {
                    Object* e = v->arrayGet(k);
                    on = e->isString() && e->getString()->cmp(t) == 0;
                }
                chosen[static_cast<size_t>(i)] = on;
            }
            Object* ti = dict->dictGet("TI");
            appendListBox(buf, textPtrs.data(), chosen.get(), dx, dy, count,
                          ti->isInt() ? ti->getInt() : 0, da.get(), resources, quadding, w);
            fontName = DefaultAppearance(da.get()).fontName();
        }
    }

    if (buf->getLength() == 0) return 0;
    const char* name = fontName.empty() ? nullptr : fontName.c_str();
    if (displayOnly) return annot->showAppearanceContent(buf, name, shownFont.get());
    return annot->setAppearanceContent(buf, name);
}

}  // namespace quillon
