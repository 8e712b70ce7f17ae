// The seal object: creation, options, its components and its dispatch sink.

#include "seals/TSignature.h"

#include "core/base/StringUtil.h"
#include "core/net/CDBpacket.h"
#include "core/pdf/TPDFViewer.h"
#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "seals/LoadTick.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

// The date formats when the settings hold none, joined by CR LF.
constexpr const char16_t* kDefaultDateFormats =
    u"%Y-%m-%d\r\n%Y.%m.%d\r\n%Y/%m/%d\r\n%Y年%m月%d日\r\n%y/%m/%d\r\n%y.%m.%d\r\n"
    u"%Y-%M-%D\r\n%Y/%M/%D\r\n%Y.%M.%D\r\n%w年%J月%V日\r\n%W年%J月%V日\r\n%M/%D\r\n"
    u"%M.%D\r\n%m/%d\r\n%m.%d\r\n%d-%f-%y";

// The provider name is stored with "___" for each "&".
constexpr const char16_t* kDefaultCspName = u"V___G gTbd MFBM";
// The server address used when the public settings give no WebUrl; it reaches the packet and every
// key engine.
constexpr const char16_t* kDefaultWebUrl = u"http://127.0.0.1:8089/RavelockServer/OfficeServer.jsp";

// The print events by name; the handwriting component spells them exactly.
const DispatchTable& printEventNames() {
    // Built on the first call and shared by every TSignature.
    static const DispatchTable table({{u"OnDocumentPrintBefore", kPrintEventBefore},
                                      {u"OnDocumentPrintAfter", kPrintEventAfter},
                                      {u"OnPenClickEvent", kPenClickEvent}},
                                     DispatchTable::Match::Exact);
    return table;
}

// Splits on CR LF only and drops an empty last piece: "a\r\nb\r\n" gives {a, b}, "a\r\n\r\nb"
// keeps the empty middle line, and empty text gives no lines.
std::vector<std::u16string> splitCrLf(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(u"\r\n", pos);
        if (end == std::u16string::npos) {
            if (pos < text.size()) lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Settings are read as Booleans, but the options and ready fields keep 0 or 1.
int flag(bool value) {
    return value ? 1 : 0;
}

}  // namespace

// Without a factory the software kit is used; options load before anything else because the
// packet's URL and the key engine's server URL come from them.
TSignature::TSignature(TPDFViewer* viewer, CDBpacket* packet,
                       std::shared_ptr<SealComponentFactory> components)
    : FViewer(viewer), FPacket(packet), components_(std::move(components)), fingerprints_(viewer) {
    if (!components_) components_ = makeSoftwareSealKit();
    // DateFmtList is filled only here, never in LoadOptions.
    options_.DateFmtList = splitCrLf(ResGetSettingList(u"DateFmtList", kDefaultDateFormats));
    LoadOptions();
    if (FPacket) FPacket->SetWebUrl(options_.WebUrl);
    CreateKeyEngine();
    CreateImageComponent();
    CreateHandwriter();
}

// destroying_ is set first so that Release, should the count reach zero during teardown, does not
// delete this a second time.
TSignature::~TSignature() {
    destroying_ = true;
    // The handwriting component holds our sink through its connection; end
    // it before the component and we go.
    disconnectPrintEvents();
    // The key engine stops before the image and handwriting components are released.
    keys_.Stop();
    FImageComponent.reset();
    FHandwriter.reset();
}

void TSignature::LoadOptions() {
    options_.CSPName = ResGetPublic(u"CSPName", kDefaultCspName);
    // The replacement runs on a configured value too, so any "___" there also becomes "&".
    replaceAll(options_.CSPName, u"___", u"&");
    options_.WebUrl = ResGetPublic(u"WebUrl", kDefaultWebUrl);
    options_.ProtectedDoc = flag(ResGetSettingBool(u"ProtectedDoc", true));
    options_.AutoCertificate = flag(ResGetSettingBool(u"AutoCertificate", false));
    options_.BlackShow = flag(ResGetSettingBool(u"BlackShow", false));
    options_.WhiteBackgroup = flag(ResGetSettingBool(u"WhiteBackgroup", false));
    options_.SupportVerifyType = flag(ResGetSettingBool(u"SupportVerifyType", false));
    options_.AutoRotate = flag(ResGetSettingBool(u"AutoRotate", true));
    options_.AddinCommandBar = flag(ResGetSettingBool(u"AddinCommandBar", true));
    options_.BtnSignature = flag(ResGetSettingBool(u"BtnSignature", true));
    options_.BtnParamSet = flag(ResGetSettingBool(u"BtnParamSet", true));
    options_.BtnBarCode = flag(ResGetSettingBool(u"BtnBarCode", true));
    options_.BtnHandwrite = flag(ResGetSettingBool(u"BtnHandwrite", true));
    options_.BtnPostil = flag(ResGetSettingBool(u"BtnPostil", true));
    options_.BtnGroupVerify = flag(ResGetSettingBool(u"BtnGroupVerify", true));
    options_.BtnStraddle = flag(ResGetSettingBool(u"BtnStraddle", true));
    options_.BtnRaycode = flag(ResGetSettingBool(u"BtnRaycode", true));
    options_.DateCheck = flag(ResGetSettingBool(u"DateCheck", true));
    options_.DateFontSize = ResGetSettingInt(u"DateFontSize", 18);
    options_.DateFontName = ResGetSetting(u"DateFontName", u"");
    options_.DateFmt = ResGetSettingInt(u"DateFmt", 0);
    options_.DateAlign = ResGetSettingInt(u"DateAlign", 0);
    options_.DateFontColor = ResGetSettingInt(u"DateFontColor", 0);
    options_.MenuDocVerify = flag(ResGetSettingBool(u"MenuDocVerify", true));
    options_.MenuDoffSign = flag(ResGetSettingBool(u"MenuDoffSign", true));
    options_.MenuDeleteSign = flag(ResGetSettingBool(u"MenuDeleteSign", true));
    options_.MenuDigitalSign = flag(ResGetSettingBool(u"MenuDigitalSign", true));
    options_.MenuDigitalVerify = flag(ResGetSettingBool(u"MenuDigitalVerify", true));
    options_.MenuLookCertificate = flag(ResGetSettingBool(u"MenuLookCertificate", true));
}

// The first non-empty source wins: SignatureFileName, then the SealKeyPath setting, then SealKey
// in the data folder; with no data folder the result is empty.
std::string TSignature::KeyLocation() const {
    if (!SignatureFileName.empty()) return WideToUtf8(SignatureFileName);
    std::u16string configured = ResGetSetting(u"SealKeyPath", u"");
    if (!configured.empty()) return WideToUtf8(configured);
    std::string data = dataFolder();
    return data.empty() ? std::string() : data + "/SealKey";
}

// Gathers what each factory call needs; the PIN failure limit falls back to kDefaultPinFailures.
SealKitOptions TSignature::kitOptions() const {
    SealKitOptions options;
    options.keyLocation = KeyLocation();
    options.maxPinFailures = ResGetSettingInt(u"PinMaxFailures", kDefaultPinFailures);
    options.trustFolder = TrustFolder();
    return options;
}

// Returns false only when the factory made no engine; an engine that is not ready still counts as
// created once the viewer has shown its message.
bool TSignature::CreateKeyEngine() {
    keys_.Start(components_->CreateKeyEngine(kitOptions()), WideToUtf8(options_.WebUrl));
    if (!keys_.engine()) return false;
    if (!keys_.ready() && FViewer) FViewer->ShowMessage(kTextSealModuleVersion, true, false);
    return true;
}

// Unlike CreateKeyEngine, the engine is not started in keys_; the caller owns it and it may be
// null, and it gets the server URL and key location set directly.
std::unique_ptr<SealKeyEngine> TSignature::CreateFingerEngine() {
    std::unique_ptr<SealKeyEngine> engine = components_->CreateKeyEngine(kitOptions());
    if (engine) {
        engine->SetServerUrl(WideToUtf8(options_.WebUrl));
        engine->SetKeyLocation(KeyLocation());
    }
    return engine;
}

// FImageReady is cleared first so a failed creation leaves it 0; SetFormat runs even when Setup
// failed, and readiness needs both.
bool TSignature::CreateImageComponent() {
    FImageReady = 0;
    FImageComponent = components_->CreateImageComponent();
    if (!FImageComponent) return false;
    const bool setUp = FImageComponent->Setup(1) != 0;
    FImageReady = flag(FImageComponent->SetFormat("GIF") && setUp);
    return true;
}

// The old connection ends before the component is replaced, and the four capability flags are
// reset so a failed creation leaves them 0.
bool TSignature::CreateHandwriter() {
    disconnectPrintEvents();
    FHandwriterReady = FHasFSHandWrite = FHasStraddle = FHasRaycode = 0;
    FHandwriter = components_->CreateHandwriting();
    if (!FHandwriter) return false;
    FHandwriterReady = flag(FHandwriter->SetFormat("PDF"));
    FHasFSHandWrite = flag(FHandwriter->Answers("ExecuteFSHandWrite"));
    FHasStraddle = flag(FHandwriter->Answers("ExecuteStraddleSignatureSet"));
    FHasRaycode = flag(FHandwriter->Answers("ExecutePrintBitmapByText"));
    // Print events are connected only when the component answers ExecutePrintProcess and offers a
    // connection point; the cookie goes into both fields, and 0 means no connection.
    if (FHandwriter->Answers("ExecutePrintProcess")) {
        if (IConnectionPoint* point = FHandwriter->PrintEvents()) {
            std::uint32_t cookie = 0;
            if (SUCCEEDED(point->Advise(this, &cookie))) FPrintEventCookie = FPrintEvents = cookie;
        }
    }
    return true;
}

// Leaves the component alone when the cookie is 0 and clears both cookie fields either way, so a
// second call finds nothing to end.
void TSignature::disconnectPrintEvents() {
    if (FHandwriter && FPrintEventCookie != 0) {
        if (IConnectionPoint* point = FHandwriter->PrintEvents())
            point->Unadvise(FPrintEventCookie);
    }
    FPrintEventCookie = FPrintEvents = 0;
}

// The caller owns the component; when one is made, it gets the provider name with "&" restored.
std::unique_ptr<CertificateComponent> TSignature::CreateCertificateComponent() {
    std::unique_ptr<CertificateComponent> c =
        components_->CreateCertificateComponent(kitOptions(), KeyLocation());
    if (c) c->SetProviderName(WideToUtf8(options_.CSPName));
    return c;
}

void TSignature::DocumentOpened(const std::u16string& fileName) {
    FDocFileName = fileName;
    // Each opening gets a new tick from LoadTick::Next.
    FDocLoadTick = LoadTick::Next();
    // Seals placed in the document before belong to a document that is
    // closed now.
    FPlacedSeals.clear();
    FPlacedSealsDoc = 0;
}

// Fills the three out-arguments with the open document's file name and the packet's ExtParam1 and
// ExtParam2, converted from the ANSI code page; with no packet the two fields are empty.
void TSignature::DocumentPrintBefore(VARIANT* arg0, VARIANT* arg1, VARIANT* arg2) {
    auto field = [this](const char* name) {
        return FPacket ? AnsiToWide(FPacket->GetMsgByName(name)) : std::u16string();
    };
    if (VARIANT* v = VariantTarget(arg0)) VariantSetText(v, FDocFileName);
    if (VARIANT* v = VariantTarget(arg1)) VariantSetText(v, field("ExtParam1"));
    if (VARIANT* v = VariantTarget(arg2)) VariantSetText(v, field("ExtParam2"));
}

// Each supported interface is answered with the same IDispatch pointer, and each success takes a
// reference.
HRESULT TSignature::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_SealPrintEvents ||
        iid == IID_SealPrintEvents2) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t TSignature::AddRef() {
    return static_cast<std::uint32_t>(FRefCount++);
}

// When the count drops from 1 the object deletes itself, unless its destructor is already running.
std::uint32_t TSignature::Release() {
    const std::int32_t before = FRefCount--;
    if (before == 1) {
        // While the owner deletes us, the last connection's release only counts.
        if (!destroying_) delete this;
        return 0;
    }
    return static_cast<std::uint32_t>(FRefCount);
}

// No type information is offered; names reach ids only through GetIDsOfNames.
HRESULT TSignature::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TSignature::GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

HRESULT TSignature::GetIDsOfNames(REFIID, const char16_t* const* names, std::uint32_t, LCID,
                                  DISPID* ids) {
    // Only the first name counts, spelled exactly.
    if (!names || !names[0] || !ids) return E_NOTIMPL;
    // Unknown names give E_NOTIMPL, like missing arguments.
    const DISPID id = printEventNames().find(names[0]);
    if (id == DISPID_UNKNOWN) return E_NOTIMPL;
    ids[0] = id;
    return S_OK;
}

// Only the two print events do anything; other ids, the pen click among them, are answered S_OK
// without effect.
HRESULT TSignature::Invoke(DISPID id, REFIID, LCID, std::uint16_t, DISPPARAMS* params, VARIANT*,
                           EXCEPINFO*, std::uint32_t*) {
    // The arguments the component did not pass stay null.
    auto arg = [params](std::uint32_t i) -> VARIANT* {
        // arg(i) is rgvarg[i] exactly as passed, bounded by cArgs.
        return params && params->rgvarg && i < params->cArgs ? &params->rgvarg[i] : nullptr;
    };
    if (id == kPrintEventBefore) {
        DocumentPrintBefore(arg(0), arg(1), arg(2));
    } else if (id == kPrintEventAfter) {
        DocumentPrintAfter(arg(0), arg(1));
    }
    return S_OK;
}

}  // namespace quillon
