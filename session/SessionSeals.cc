// DocumentSession: seals on the open document. Placing what the seal object
// has prepared, and the verdict of every seal, which is the one check every
// surface (the window, the host, the tool) shows.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/settings/TResManager.h"
#include "seals/TSignature.h"
#include "seals/verify/SealVerifier.h"
#include "session/DocumentSession.h"

namespace quillon {

namespace {

// The seal object's answer when a seal needs a document and none is open.
constexpr int kNoDocument = 33;

// The character that introduces each attribute item of a setting.
constexpr char16_t kAttributeMark = 0x14;

// Each item introduced by kAttributeMark reads name="value"; an item without
// its "=", without a character after it or without the closing quote is
// ignored, and no item reaches into the next.
void applyAttributes(std::u16string_view text,
                     bool (*store)(std::u16string_view, std::u16string_view, std::u16string_view),
                     std::u16string_view setting) {
    size_t start = text.find(kAttributeMark);
    while (start != std::u16string_view::npos) {
        const size_t next = text.find(kAttributeMark, start + 1);
        const std::u16string_view item =
            text.substr(start + 1, next == std::u16string_view::npos ? std::u16string_view::npos
                                                                     : next - start - 1);
        start = next;
        const size_t eq = item.find(u'=');
        if (eq == std::u16string_view::npos || eq == 0 || eq + 2 > item.size()) continue;
        const size_t close = item.find(u'"', eq + 2);
        if (close == std::u16string_view::npos) continue;
        store(setting, item.substr(0, eq), item.substr(eq + 2, close - eq - 2));
    }
}

// The delimited-text rule: an item holding a blank, a double quote or the
// delimiter is written in double quotes, its quotes doubled.
std::u16string quotedItem(const std::u16string& item) {
    if (item.find_first_of(u" \";") == std::u16string::npos) return item;
    std::u16string out(1, u'"');
    for (char16_t c : item) {
        out += c;
        if (c == u'"') out += u'"';
    }
    out += u'"';
    return out;
}

}  // namespace

std::vector<SealVerdict> DocumentSession::verifySeals(const SealVerifyOptions& options) {
    PDFDoc* doc = document();
    if (!doc) return {};
    return quillon::verifySeals(doc, *signature_, options);
}

void DocumentSession::rejudgeSeals() {
    PDFDoc* doc = document();
    if (!doc || !readSealsOnOpen_) return;
    signature_->RefreshSealList(doc, true);
    RequestRepaint(false);
}

std::string DocumentSession::sealListXml(int index, const SealVerifyOptions* options) {
    PDFDoc* doc = document();
    if (!doc) return signature_->SealListXml(nullptr, index);
    // Judged before the list is read: reading it marks each record's
    // validity in the document, which the check must not see as a change.
    const std::unordered_map<int, bool> holds =
        sealHoldsByObject(verifySeals(options ? *options : SealVerifyOptions{}));
    return signature_->SealListXml(doc, index, [&](int object) {
        auto at = holds.find(object);
        return at != holds.end() && at->second;
    });
}

int DocumentSession::placeSeal(int page, double x, double y, int anchor) {
    PDFDoc* doc = document();
    return doc ? signature_->PlaceSeal(doc, page, anchor, 1, x, y) : kNoDocument;
}

int DocumentSession::placePostil(int page, double x, double y) {
    PDFDoc* doc = document();
    return doc ? signature_->PlacePostil(doc, page, x, y) : kNoDocument;
}

int DocumentSession::sealCount() {
    PDFDoc* doc = document();
    return doc ? signature_->GetSealCount(doc) : 0;
}

std::u16string DocumentSession::keySealNames() {
    std::vector<KeySealEntry> list;
    if (signature_->ListKeySeals(list, 0) != 0) return {};
    std::u16string out;
    for (size_t k = 0; k < list.size(); ++k) {
        if (k > 0) out += u';';
        out += quotedItem(list[k].name);
    }
    return out;
}

bool DocumentSession::setSealSetting(const std::u16string& name, const std::u16string& value,
                                     const std::u16string& attributes) {
    if (!ResSetSetting(name, value)) return false;
    applyAttributes(attributes, ResSetSettingAttr, name);
    signature_->LoadOptions();
    return true;
}

bool DocumentSession::setPublicSetting(const std::u16string& name, const std::u16string& value,
                                       const std::u16string& attributes) {
    if (!ResSetPublic(name, value)) return false;
    applyAttributes(attributes, ResSetPublicAttr, name);
    return true;
}

}  // namespace quillon
