// TfrmMain's seal data exchange with the document server: the seals placed
// since the last successful save travel as an XML text of their own (one
// Item per seal: page, rectangle, picture size, protection version, record,
// the still deflated picture, the signature streams), enciphered with RC4
// under the key of the SignDataKey setting and written in Base64 over an
// alphabet of our own. Loading brings such texts back into a fresh copy of
// the document.
//
// What the server answers is outside input, and a seal half re-created is
// worse than none: loading reads, checks and bounds every piece and every
// item first and writes the seals only when all of them are usable.

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto/Base64.h"
#include "core/crypto/Rc4.h"
#include "core/net/CDBpacket.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "seals/record/SealInfo.h"
#include "ui/canvas/uCanvas.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// The alphabet of the enciphered text: standard order, "@" and "*" for the
// two characters that would need escaping in a form field, "-" as the pad.
constexpr char kSealDataAlphabet[66] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*-";
constexpr const char* kDocumentText =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?><Signature></Signature>";

// What a reply may hold at most. A seal is a few hundred kilobytes; these
// leave room for many and still stop a hostile or broken reply early.
constexpr size_t kMaxSignatureText = size_t{64} << 20;
constexpr size_t kMaxPieces = 1000;
constexpr size_t kMaxItems = 1000;
// The largest seal picture side, in pixels, on either way.
constexpr int kMaxPictureSide = 4096;
// The stored picture of one seal at most: a 4096 x 4096 RGB picture that
// does not deflate at all, with zlib's overhead.
constexpr size_t kMaxStoredPicture = size_t{kMaxPictureSide} * kMaxPictureSide * 3 + (1 << 20);
// RC4 schedules at most 256 key bytes; a longer key would have bytes that
// never count.
constexpr size_t kMaxKeyBytes = 256;

// The key bytes (the setting in UTF-8); none for an empty key or one longer
// than the cipher schedules, which would obscure nothing or less than it
// seems to.
std::optional<std::string> sealDataKey() {
    const std::string key = ResWideToUtf8(
        ResGetSetting(TfrmMain::kSignDataKeySetting, ResUtf8ToWide(TfrmMain::kSignDataDefaultKey)));
    if (key.empty() || key.size() > kMaxKeyBytes) return std::nullopt;
    return key;
}

void rc4InPlace(std::string* text, const std::string& key) {
    Rc4State state;
    rc4Init(&state, reinterpret_cast<const unsigned char*>(key.data()),
            static_cast<int>(key.size()));
    for (char& c : *text)
        c = static_cast<char>(rc4CryptByte(&state, static_cast<unsigned char>(c)));
}

// Base64 that is exactly what the encoder writes: whole groups of four
// characters of the alphabet, the pad only at the end of the last one. False
// for anything else and for a text that decodes to more than maxBytes.
bool decodeBase64Strict(std::string_view text, const char* alphabet, size_t maxBytes,
                        std::string* out) {
    out->clear();
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > maxBytes + 2) return false;
    const char pad = alphabet[64];
    size_t pads = 0;
    if (!text.empty() && text.back() == pad) pads = text[text.size() - 2] == pad ? 2 : 1;
    const std::string_view digits(alphabet, 64);
    for (size_t i = 0; i + pads < text.size(); ++i)
        if (digits.find(text[i]) == std::string_view::npos) return false;
    out->resize(text.size() / 4 * 3);
    out->resize(base64DecodeCustom(text.data(), text.size(),
                                   reinterpret_cast<unsigned char*>(out->data()), out->size(),
                                   alphabet));
    return out->size() <= maxBytes;
}

// The bytes of a stream: decoded, or as stored (after decryption, before
// any filter). False when there are more than limit.
bool readStreamData(Object* obj, bool stored, size_t limit, std::string* out) {
    out->clear();
    Stream* s = obj && obj->isStream() ? obj->getStream() : nullptr;
    if (!s) return false;
    Stream* from = s;
    Retained<Stream> copy;
    if (stored) {
        from = s->getUndecodedStream();
        if (!from) return false;
        // A copy, so that the document's own stream keeps its position.
        if (Stream* c = from->copy(nullptr)) {
            copy = Retained<Stream>(c);
            from = c;
        }
    }
    from->reset();
    char block[8192];
    for (int n; (n = from->readBlock(block, sizeof block)) > 0;) {
        if (out->size() + static_cast<size_t>(n) > limit) return false;
        out->append(block, static_cast<size_t>(n));
    }
    return true;
}

// One seal as it travels.
struct SealItem {
    int page = 0;
    double rect[4] = {0, 0, 0, 0};
    int width = 0, height = 0, proVersion = 0;
    std::string baseInfo, icon, certSignMsg, certContext;
};

bool wholeNumber(double value, int* out) {
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(value);
    return true;
}

Object* entry(Object* dict, const char* key, ObjSlot* slot) {
    if (!dict || !dict->isDict()) return nullptr;
    return dict->dictGet(key, slot->out());
}

// The placed seal's parts that travel; false when it lacks one it needs.
bool readPlacedSeal(Object* dict, SealItem* item) {
    ObjSlot info, pro, base, rect, ap, form, resources, xobjects, icon, w, h;
    Object* infoDict = entry(dict, "Info", &info);
    Object* proVersion = entry(infoDict, "proVersion", &pro);
    Object* baseInfo = entry(infoDict, "BaseInfo", &base);
    if (!proVersion || !proVersion->isNum() ||
        !wholeNumber(proVersion->getNum(), &item->proVersion))
        return false;
    if (!baseInfo || !baseInfo->isStream()) return false;
    Object* rectArray = entry(dict, "Rect", &rect);
    if (!rectArray || !rectArray->isArray() || rectArray->arrayLength() < 4) return false;
    for (int i = 0; i < 4; ++i) {
        ObjSlot n;
        Object* number = rectArray->arrayGet(i, n.out());
        if (!number->isNum() || !std::isfinite(number->getNum())) return false;
        item->rect[i] = number->getNum();
    }
    Object* appearance = entry(dict, "AP", &ap);
    if (!appearance || !appearance->isDict()) appearance = entry(dict, "KZP", &ap);
    if (!appearance || !appearance->isDict()) return false;
    Object* normal = appearance->dictGet("N", form.out());
    if (!normal->isStream()) return false;
    Object* res = entry(normal->streamGetDict(), "Resources", &resources);
    Object* picture = entry(entry(res, "XObject", &xobjects), "Icon", &icon);
    if (!picture || !picture->isStream()) return false;
    Object* width = entry(picture->streamGetDict(), "Width", &w);
    Object* height = entry(picture->streamGetDict(), "Height", &h);
    if (!width || !width->isNum() || !wholeNumber(width->getNum(), &item->width)) return false;
    if (!height || !height->isNum() || !wholeNumber(height->getNum(), &item->height)) return false;
    if (!readStreamData(baseInfo, false, SealInfo::kMaxBaseInfo, &item->baseInfo)) return false;
    if (!readStreamData(picture, true, kMaxStoredPicture, &item->icon)) return false;
    for (auto [key, data] : {std::pair{"certSignMsg", &item->certSignMsg},
                             std::pair{"certContext", &item->certContext}}) {
        ObjSlot s;
        Object* stream = entry(dict, key, &s);
        if (stream && stream->isStream() &&
            !readStreamData(stream, false, TSignature::kMaxSignatureBytes, data))
            return false;
    }
    return true;
}

// The page that holds the annotation with this dictionary; 0 when none
// does (the seal was taken off since it was placed).
int pageOf(PDFDoc* doc, Object* dict) {
    Catalog* catalog = doc->getCatalog();
    for (int p = 1; catalog && p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        Annots* list = page ? page->getAnnots() : nullptr;
        for (int a = 0; list && a < list->getNumAnnots(); ++a)
            if (Annot* annot = list->getAnnot(a); annot && annot->getDict() == dict) return p;
    }
    return 0;
}

std::string generalNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

void appendItem(pugi::xml_node root, const SealItem& item) {
    pugi::xml_node node = root.append_child("Item");
    auto add = [&node](const char* name, const std::string& text) {
        node.append_child(name).text().set(text.c_str());
    };
    add("page", generalNumber(item.page));
    add("left", generalNumber(item.rect[0]));
    add("top", generalNumber(item.rect[1]));
    add("right", generalNumber(item.rect[2]));
    add("bottom", generalNumber(item.rect[3]));
    add("width", std::to_string(item.width));
    add("height", std::to_string(item.height));
    add("proVersion", std::to_string(item.proVersion));
    add("BaseInfo", item.baseInfo);
    add("icon", EncodeBase64(item.icon, standardBase64Alphabet));
    if (!item.certSignMsg.empty())
        add("certSignMsg", EncodeBase64(item.certSignMsg, standardBase64Alphabet));
    if (!item.certContext.empty())
        add("certContext", EncodeBase64(item.certContext, standardBase64Alphabet));
}

// ---- Reading the reply ------------------------------------------------------

// Why loading stops: every such fault makes the whole reply unusable.
struct BadSealData {};

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// An integer element; def when its text is not a whole integer.
int integerOr(pugi::xml_node node, int def) {
    const std::string_view text = trimmed(node.text().get());
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : def;
}

double finiteNumber(pugi::xml_node node) {
    const std::string_view text = trimmed(node.text().get());
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        throw BadSealData{};
    return value;
}

std::string standardBytes(pugi::xml_node node, size_t maxBytes) {
    std::string bytes;
    if (!decodeBase64Strict(trimmed(node.text().get()), standardBase64Alphabet, maxBytes, &bytes))
        throw BadSealData{};
    return bytes;
}

// The zlib data inflated to exactly `expected` bytes: no more and no less,
// and whole.
bool inflatesTo(const std::string& data, size_t expected) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    std::string out(expected + 1, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const size_t produced = out.size() - zs.avail_out;
    inflateEnd(&zs);
    return rc == Z_STREAM_END && produced == expected;
}

// One Item read and checked; nullopt when it lacks an element it needs (it
// is then left out, as a reply from an older server may do).
std::optional<SealItem> readItem(pugi::xml_node node, int pageCount) {
    static const char* const required[] = {"page",  "left",   "top",        "right",    "bottom",
                                           "width", "height", "proVersion", "BaseInfo", "icon"};
    for (const char* name : required)
        if (!node.child(name)) return std::nullopt;
    SealItem item;
    item.page = integerOr(node.child("page"), 1);
    if (item.page < 1 || item.page > pageCount) throw BadSealData{};
    item.rect[0] = finiteNumber(node.child("left"));
    item.rect[1] = finiteNumber(node.child("top"));
    item.rect[2] = finiteNumber(node.child("right"));
    item.rect[3] = finiteNumber(node.child("bottom"));
    item.width = integerOr(node.child("width"), 100);
    item.height = integerOr(node.child("height"), 1);
    item.proVersion = integerOr(node.child("proVersion"), 5);
    if (item.width < 1 || item.width > kMaxPictureSide || item.height < 1 ||
        item.height > kMaxPictureSide)
        throw BadSealData{};
    item.baseInfo = std::string(trimmed(node.child("BaseInfo").text().get()));
    SealInfo record;
    if (item.baseInfo.size() > SealInfo::kMaxBaseInfo || !record.ParseBaseInfo(item.baseInfo))
        throw BadSealData{};
    item.icon = standardBytes(node.child("icon"), kMaxStoredPicture);
    if (!inflatesTo(item.icon, static_cast<size_t>(item.width) * item.height * 3))
        throw BadSealData{};
    if (pugi::xml_node n = node.child("certSignMsg"))
        item.certSignMsg = standardBytes(n, TSignature::kMaxSignatureBytes);
    if (pugi::xml_node n = node.child("certContext"))
        item.certContext = standardBytes(n, TSignature::kMaxSignatureBytes);
    return item;
}

// Every seal of the reply's Signature text, read and checked; a fault in
// any piece throws BadSealData.
std::vector<SealItem> readSealData(const std::string& text, const std::string& key, int pageCount) {
    if (text.size() > kMaxSignatureText) throw BadSealData{};
    std::vector<std::string_view> pieces;
    for (std::string_view rest(text); !rest.empty();) {
        const size_t cut = rest.find(';');
        pieces.push_back(rest.substr(0, cut));
        if (pieces.size() > kMaxPieces) throw BadSealData{};
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    std::vector<SealItem> items;
    for (std::string_view piece : pieces) {
        std::string xml;
        if (!decodeBase64Strict(piece, kSealDataAlphabet, kMaxSignatureText, &xml))
            throw BadSealData{};
        rc4InPlace(&xml, key);
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
            throw BadSealData{};
        pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) != "Signature") throw BadSealData{};
        for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (std::optional<SealItem> item = readItem(node, pageCount)) {
                if (items.size() >= kMaxItems) throw BadSealData{};
                items.push_back(std::move(*item));
            }
        }
    }
    return items;
}

}  // namespace

bool TfrmMain::exchangeFailed(const std::exception& e) {
    // An exception is a failure of an exchange like any other: the host
    // hears its message and the exchange answers false.
    ShowMessage(ResSetUserMessage(ResUtf8ToWide(e.what())), true, false);
    return false;
}

bool TfrmMain::SaveSignData() {
    if (!IsOpen() || session_->seals().placedSeals().empty()) return false;
    const std::optional<std::string> key = sealDataKey();
    if (!key) return false;
    bool result = false;
    try {
        PDFDoc* doc = session_->state().getDoc();
        pugi::xml_document xml;
        if (!xml.load_string(kDocumentText, pugi::parse_default | pugi::parse_declaration))
            return false;
        pugi::xml_node root = xml.child("Signature");
        // The list is taken before the seal list is read again, which must
        // not lose a seal still to be sent.
        const std::vector<Object*> placed = session_->seals().placedSeals();
        session_->seals().RefreshSealList(doc, false);
        for (Object* dict : placed) {
            SealItem item;
            item.page = pageOf(doc, dict);
            if (item.page == 0 || !readPlacedSeal(dict, &item)) continue;
            appendItem(root, item);
        }
        std::ostringstream written;
        xml.save(written, "", pugi::format_raw, pugi::encoding_utf8);
        std::string text = written.str();
        rc4InPlace(&text, *key);
        CDBpacket& p = session_->packet();
        p.SetMsgByName("VORDEX", "VORDEX");
        p.SetMsgByName("OPTION", "SAVESIGNATURE");
        p.SetMsgByName("RecordID", WideToAnsi(session_->host().RecordID));
        p.SetMsgByName("Signature", EncodeBase64(text, kSealDataAlphabet));
        result = SendPacket() && p.GetMsgByName("RESULT") == "OK";
        // The text stays out of the exchanges that follow.
        p.SetMsgByName("Signature", "");
    } catch (const std::exception& e) {
        result = exchangeFailed(e);
    }
    session_->packet().ClearBody();
    if (result) session_->seals().ClearPlacedSeals();
    return result;
}

bool TfrmMain::LoadSignData() {
    if (!IsOpen()) return false;
    const std::optional<std::string> key = sealDataKey();
    if (!key) return false;
    bool result = false;
    try {
        PDFDoc* doc = session_->state().getDoc();
        CDBpacket& p = session_->packet();
        p.SetMsgByName("VORDEX", "VORDEX");
        p.SetMsgByName("OPTION", "LOADSIGNATURE");
        p.SetMsgByName("RecordID", WideToAnsi(session_->host().RecordID));
        // A text left from an earlier reply does not go out again.
        p.SetMsgByName("Signature", "");
        const bool answered = SendPacket() && p.GetMsgByName("RESULT") == "OK";
        const std::string text = answered ? p.GetMsgByName("Signature") : std::string();
        // Nor does this one, with the exchanges that follow.
        p.SetMsgByName("Signature", "");
        if (answered) {
            std::vector<SealItem> items;
            try {
                items = readSealData(text, *key, doc->getNumPages());
                result = true;
            } catch (const BadSealData&) {
                items.clear();
            }
            // Every item was checked, its page among them: each is written.
            for (const SealItem& item : items)
                if (session_->seals().WriteSealAnnot(doc, item.page, item.proVersion, item.baseInfo,
                                                     item.certContext, item.certSignMsg, item.icon,
                                                     item.height, item.width, item.rect[0],
                                                     item.rect[1], item.rect[2], item.rect[3]) != 0)
                    result = false;
        }
    } catch (const std::exception& e) {
        result = exchangeFailed(e);
    }
    session_->packet().ClearBody();
    canvas_->repaint();
    return result;
}

}  // namespace quillon
