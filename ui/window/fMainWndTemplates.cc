// TfrmMain: a document built from business templates. The host names the
// templates on its server and the values of their fields; the templates are
// fetched into a folder of the user's unless the folder already holds the
// version named, the first is opened, pages of the others appended, the
// fields filled, and a long business text flowed through the content
// fields, page after page, with the signature block moved under it. The
// result is an unsaved document for the person to seal and the host to
// save; nothing is shown while it is built.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "document/poppler/FieldText.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/PageBridge.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "session/FetchToFile.h"
#include "ui/window/TemplateJob.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

// A text that needs more parts than this is not a business text: each part
// adds a page.
constexpr int kMaxTextParts = 1000;
// The space kept between the text and what follows it, in points.
constexpr double kGap = 10;

// What the content fields and the signature block are called in a template.
constexpr const char16_t* kBlockFields[] = {u"Caption1", u"Signature1", u"Caption2", u"Signature2",
                                            u"Accessory"};

}  // namespace

// The first widget annotation of the field name: true when the field exists,
// *annot its first widget's annotation (null when it has none).
bool FindFieldWidget(const std::u16string& name, Form* form, Annot** annot) {
    *annot = nullptr;
    if (!form) return false;
    const GWideString wide(name.c_str());
    FormField* field = form->findFieldByName(&wide);
    if (!field) return false;
    if (field->getNumWidgets() > 0) *annot = field->getWidget(0)->getAnnot();
    return true;
}

// The annotation with its rectangle moved so that its top edge is y (its x
// and height kept), on page: adopted by it when it lies on another page.
// The annotation now valid (a new one after a change of page); null when the
// page could not take it.
Annot* MoveAnnot(Annot* annot, double top, Page* page) {
    if (!annot) return nullptr;
    double x1, y1, x2, y2;
    annot->getRect(&x1, &y1, &x2, &y2);
    Annot* moved = annot;
    Page* from = annot->getPage();
    if (page && from != page) {
        // The dictionary outlives the annotation that goes with the old page.
        Retained<Object> dict(annot->getDict());
        if (from && from->getAnnots()) from->getAnnots()->removeAnnot(annot);
        moved = page->getAnnots() ? page->getAnnots()->addAnnot(dict.get()) : nullptr;
        if (!moved) return nullptr;
    }
    moved->setRect(x1, top - (y2 - y1), x2, top);
    return moved;
}

// The resources a widget's text is measured and drawn with: the page's,
// with the form's default resources in front when they are a dictionary.
// Each level is freed with the chain.
class WidgetResources {
  public:
    WidgetResources(Page* page, Object* dr)
        : bridge_(bridgeForPage(page)),
          pageLevel_(page->getXRef(), page->getResourceDict(), nullptr, bridge_.get()) {
        if (dr && dr->isDict())
            formLevel_ = std::make_unique<GfxResources>(page->getXRef(), dr, &pageLevel_);
    }
    GfxResources* chain() { return formLevel_ ? formLevel_.get() : &pageLevel_; }

  private:
    std::shared_ptr<PopplerDocument> bridge_;
    GfxResources pageLevel_;
    std::unique_ptr<GfxResources> formLevel_;
};

std::string TfrmMain::TemplateFolder() {
    return dataFolder() + "/Template/";
}

bool TfrmMain::DownloadTemplate(const TemplateSource& source, const std::string& folder,
                                TemplateHashCache& cache, std::string* localPath) {
    if (source.id.empty() || source.name.empty() || source.hash.empty() || source.url.empty())
        return false;
    // The name is joined to the folder: only a plain file name stays in it.
    // An id the version file cannot hold would corrupt it for every other.
    if (!IsPlainTemplateName(source.name) || !TemplateHashCache::isStorableId(source.id))
        return false;
    *localPath = folder + WideToUtf8(source.name);
    std::error_code ec;
    const bool present = fs::is_regular_file(fs::u8path(*localPath), ec);
    if (!present || cache.get(source.id) != source.hash) {
        std::string error;
        if (!FetchToFile(DownloadOptions(), WideToUtf8(source.url), *localPath, {}, &error))
            return false;
    }
    return cache.put(source.id, source.hash);
}

int TfrmMain::ImportTemplate(const std::u16string& xml) {
    lastTemplateError_ = importTemplate(xml);
    return lastTemplateError_ == templateJobOk ? 1 : 0;
}

int TfrmMain::importTemplate(const std::u16string& xml) {
    const std::string folder = TemplateFolder();
    std::error_code ec;
    fs::create_directories(fs::u8path(folder), ec);
    if (!fs::is_directory(fs::u8path(folder), ec)) return templateJobNoList;
    TemplateHashCache cache(folder + TemplateHashCache::kFileName);

    TemplateJob job;
    if (const int error = ParseTemplateJob(xml, &job)) return error;
    // Every template is on disk before anything is opened.
    std::vector<std::string> paths;
    for (const TemplateSource& source : job.templates) {
        std::string path;
        if (!DownloadTemplate(source, folder, cache, &path)) return templateJobNoList;
        paths.push_back(path);
    }
    if (!OpenFile(Utf8ToWide(paths.front()), std::u16string())) return templateJobNotOpened;
    // The document is a new one made from the template, not the template:
    // a save must not write into the folder the next job reads from.
    SetDocFileName(std::u16string());
    PDFDoc* doc = GetDocument();
    if (!doc) return templateJobNotOpened;

    Annot* signature2 = nullptr;
    if (FindFieldWidget(u"Signature2", doc->getCatalog()->getForm(), &signature2) && signature2 &&
        job.signWidth && job.signHeight) {
        double x1, y1, x2, y2;
        signature2->getRect(&x1, &y1, &x2, &y2);
        signature2->setRect(x1, y1, x1 + *job.signWidth, y1 + *job.signHeight);
    }
    for (size_t i = 1; i < paths.size(); ++i)
        ImportPages(Utf8ToWide(paths[i]), doc->getNumPages() + 1, -1, 3);

    auto number = [](const char* format, int value) {
        char text[16];
        std::snprintf(text, sizeof text, format, value);
        return Utf8ToWide(text);
    };
    const std::pair<const char16_t*, std::u16string> values[] = {
        {u"Year", number("%04d", job.year)},
        {u"Month", number("%02d", job.month)},
        {u"Day", number("%02d", job.day)},
        {u"BillNo", job.businessId},
        {u"Phone", job.mobile},
        {u"ClientName", job.customerName},
        {u"Signature1", job.optCode},
    };
    for (const auto& [name, value] : values)
        if (ImportFieldValue(name, value) == 0) return templateJobFieldNotSet;
    if (FlowTemplateText(job.businessText) == 0) return templateJobFieldNotSet;
    return templateJobOk;
}

int TfrmMain::FlowTemplateText(const std::u16string& businessText) {
    PDFDoc* doc = GetDocument();
    if (!doc) return 0;
    Catalog* catalog = doc->getCatalog();
    Form* form = catalog->getForm();
    if (!form) return 0;

    bool block = true;
    for (const char16_t* name : kBlockFields) {
        Annot* annot = nullptr;
        block = block && FindFieldWidget(name, form, &annot) && annot;
    }
    const std::string text = PrepareTemplateText(businessText, ResGetSetting(u"Compart1", u"§"),
                                                 ResGetSetting(u"Compart2", u"@_@"), block);
    const GString textString(text.data(), static_cast<int>(text.size()), 0);

    Annot* content = nullptr;
    if (!FindFieldWidget(u"Content", form, &content) || !content) return 0;
    // Kept: a continuation widget is made from the template's own, which
    // may be written into later.
    Retained<Object> contentDict(content->getDict());
    Object* acroForm = form->getAcroForm();
    Object* dr = acroForm && acroForm->isDict() ? acroForm->dictGet("DR") : nullptr;
    Object* daObj = Form::fieldLookup(contentDict.get(), "DA");
    if (!daObj->isString() && acroForm && acroForm->isDict()) daObj = acroForm->dictGet("DA");
    std::unique_ptr<GString> da(daObj->isString() ? daObj->getString()->copy() : nullptr);

    auto heightOf = [form](const char16_t* name) {
        Annot* annot = nullptr;
        FindFieldWidget(name, form, &annot);
        return annot ? annot->getHeight() : 0.0;
    };
    const double reserve = block ? heightOf(u"Accessory") + kGap + heightOf(u"Signature2") : 0;

    int d = 1;   // the page of the part
    int e = 0;   // the part
    int at = 2;  // where the part starts in the text, after the marker
    double remaining = 0;
    double lastTop = 0, lastUsed = 0;
    bool stalled = false;
    {
        ViewerBusyScope busy(session_->viewer());
        while (at < textString.getLength()) {
            if (e >= kMaxTextParts) {
                stalled = true;
                break;
            }
            Annot* widget = nullptr;
            if (!FindFieldWidget(e == 0 ? u"Content0" : u"Content", form, &widget) || !widget)
                break;
            Page* page = catalog->getPage(d);
            if (!page) break;
            double x1, y1, x2, y2;
            widget->getRect(&x1, &y1, &x2, &y2);
            FieldTextBox box;
            box.lineSpacing = 5;
            box.x1 = static_cast<int>(x1);
            box.y1 = static_cast<int>(y1);
            box.x2 = static_cast<int>(x2);
            box.y2 = static_cast<int>(y2);
            FieldTextStyle style;
            style.multiline = true;
            style.txMarker = true;
            GString buffer;
            std::string fontName;
            double used = 0;
            int next = 0;
            {
                WidgetResources resources(page, dr);
                next = drawFieldText(catalog, d, &buffer, at, box, &textString, da.get(),
                                     resources.chain(), style, &fontName, &used);
            }
            // A part that places nothing (a field lower than one line) would
            // add pages for ever.
            if (next <= at) {
                stalled = true;
                break;
            }
            remaining = (y2 - y1) - used + kGap;
            if (e != 0 && (next < textString.getLength() || remaining < reserve)) {
                widget = continuationWidget(d, e, contentDict.get());
                if (!widget) {
                    stalled = true;
                    break;
                }
                widget->getRect(&x1, &y1, &x2, &y2);
            }
            widget->setAppearanceContent(&buffer, fontName.c_str());
            widget->setSubtype("WContent");
            lastTop = y2;
            lastUsed = used;
            ++d;
            ++e;
            at = next;
        }

        if (stalled) {
            // What was written stays, as every step of a failed build does.
            if (e > 0) session_->state().reloadPages(1, doc->getNumPages());
        } else if (e > 0 && block) {
            Annot* accessory = nullptr;
            FindFieldWidget(u"Accessory", form, &accessory);
            accessory = MoveAnnot(accessory, lastTop - lastUsed + kGap, catalog->getPage(d - 1));
            double blockTop = 0;
            Page* blockPage = nullptr;
            if (accessory) {
                accessory->setSubtype("WContent");
                if (remaining >= reserve) {
                    double x1, y1, x2, y2;
                    accessory->getRect(&x1, &y1, &x2, &y2);
                    blockTop = y1 - kGap;
                    blockPage = catalog->getPage(d - 1);
                }
            }
            if (!blockPage) {
                // No room left under the text: the block starts the next
                // page, where the template's own content widget stood.
                blockPage = catalog->getPage(d);
                Annot* rest = nullptr;
                if (blockPage && FindFieldWidget(u"Content", form, &rest) && rest) {
                    double x1, y1, x2, y2;
                    rest->getRect(&x1, &y1, &x2, &y2);
                    blockTop = y2;
                    rest->setSubtype("WContent");
                }
            }
            for (const char16_t* name : kBlockFields) {
                if (std::u16string_view(name) == u"Accessory") continue;
                Annot* annot = nullptr;
                FindFieldWidget(name, form, &annot);
                if (Annot* moved = MoveAnnot(annot, blockTop, blockPage))
                    moved->setSubtype(std::u16string_view(name) == u"Signature2" ? "HandWriter"
                                                                                 : "WContent");
            }
        }
        if (e > 0 && !stalled) {
            // The fields stay in the file, but no longer as a form to fill in.
            Object* root = catalog->getDict();
            Object* formEntry = root->dictGetNF("AcroForm");
            if (!formEntry->isNull()) {
                Object* moved = formEntry->copyTo(doc->getXRef(), root, 0);
                if (root->dictSet("Form", moved))
                    root->dictRemove("AcroForm");
                else
                    Object::dispose(&moved);
            }
            if (d == 2 && remaining >= reserve) catalog->deletePages(2, 2);
            session_->state().reloadPages(1, doc->getNumPages());
        }
    }
    if (e > 0) {
        FillBookmarkTree();
        RequestRepaint(false);
        UpdateActions();
    }
    return stalled ? 0 : e;
}

Annot* TfrmMain::continuationWidget(int pageNum, int part, Object* contentDict) {
    PDFDoc* doc = GetDocument();
    Catalog* catalog = doc->getCatalog();
    Page* page = catalog->insertPage(pageNum, pageNum, 100, 100);
    if (!page || !page->getAnnots()) return nullptr;
    Annots* annots = page->getAnnots();
    // The copied page lists the template page's annotations themselves; the
    // content widget and the signature block belong to the template page
    // alone.
    for (int i = annots->getNumAnnots() - 1; i >= 0; --i) {
        Object* dict = annots->getAnnot(i)->getDict();
        bool ours = dict == contentDict;
        for (const char16_t* name : kBlockFields) {
            Annot* annot = nullptr;
            if (FindFieldWidget(name, catalog->getForm(), &annot) && annot)
                ours = ours || annot->getDict() == dict;
        }
        if (ours) annots->removeAt(i);
    }
    Object* copy = contentDict->copyTo(doc->getXRef(), nullptr, 0);
    Retained<Object> hold(copy);
    if (!copy->isDict()) return nullptr;
    if (!copy->isIndirect()) {
        Object* slot = copy;
        if (!doc->getXRef()->addObject(&slot)) return nullptr;
        copy = slot;
    }
    // Its appearance is drawn anew; the template's own stays with the
    // template's widget.
    copy->dictRemove("AP");
    copy->dictRemove("AS");
    char name[32];
    std::snprintf(name, sizeof name, "Content%d", part);
    copy->dictSet("T", Object::makeString(nullptr, new GString(name)));
    Annot* annot = annots->addAnnot(copy);
    if (!annot) return nullptr;
    catalog->getForm()->addSiblingWidget(copy, contentDict);
    return annot;
}

}  // namespace quillon
