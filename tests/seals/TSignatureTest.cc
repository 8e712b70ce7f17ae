// The seal object: creation and options, its dispatch sink, and its work
// with the seal key and the PIN, over scripted components.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/crypto/DES.h"
#include "core/net/CDBpacket.h"
#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KeyFixture.h"
#include "platform/sealkit/SealKitCodes.h"
#include "seals/LoadTick.h"
#include "seals/ScriptedSealPresenter.h"
#include "seals/SealComponentsScript.h"
#include "seals/SealObjectEdits.h"
#include "seals/TSignature.h"
#include "seals/key/PinCache.h"
#include "seals/record/SealTexts.h"
#include "support/RecordingViewer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::ScriptedFactory;
using test::SealScript;

// Each test gets its own configuration, data and runtime folders; the
// settings store is opened only by the tests that want one.
class SealObjectTest : public ::testing::Test {
  protected:
    // XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR are pointed at the test's temporary
    // folder, so settings, the key location and the PIN cache never touch the user's own folders.
    // The run folder is made owner-only, as a runtime folder is expected to be.
    SealObjectTest()
        : config_("XDG_CONFIG_HOME", (temp_ / "config").string()),
          data_("XDG_DATA_HOME", (temp_ / "data").string()),
          runtime_("XDG_RUNTIME_DIR", (temp_ / "run").string()) {
        fs::create_directories(temp_ / "run");
        fs::permissions(temp_ / "run", fs::perms::owner_all);
        // A fresh script per test, so call logs and answers never leak from one test into another.
        script_ = std::make_shared<SealScript>();
    }
    // Releases the settings store once for each openStore call, balancing every ResAddRef.
    ~SealObjectTest() override {
        while (storeOpen_-- > 0) ResRelease();
    }
    // Each call takes one more reference on the settings store and counts it for the destructor.
    void openStore() {
        ResAddRef();
        ++storeOpen_;
    }
    // The body is wrapped in Tarnwell/Public elements and written as the public file under
    // config/quillon, where the seal object reads CSPName and WebUrl.
    void writePublic(const std::string& body) {
        fs::create_directories(temp_ / "config" / "quillon");
        test::writeFile(temp_ / "config" / "quillon" / "TarnwellPublic.dll",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tarnwell><Public>" + body +
                            "</Public></Tarnwell>\n");
    }
    // A seal object over the script; owned by the test.
    std::unique_ptr<TSignature> make() {
        // Each make replaces factory_, so factory_->lastOptions always shows what the newest
        // object asked for. The script stays shared across all objects made in one test.
        factory_ = std::make_shared<ScriptedFactory>(script_);
        auto s = std::make_unique<TSignature>(&viewer_, &packet_, factory_);
        // Retry pauses are recorded instead of slept, so a test can compare the waits as numbers,
        // such as {400, 400}.
        s->SetKeyPause([this](int ms) { sleeps_.push_back(ms); });
        s->SetPresenter(&presenter_);
        return s;
    }
    static SealKeyItem item(const std::string& name, const std::string& type) {
        SealKeyItem i;
        i.name = name;
        i.fileType = type;
        return i;
    }

    // Members are built in declaration order, so temp_ must stay declared before config_, data_
    // and runtime_, whose initialisers use its path.
    test::TempDir temp_;
    test::ScopedEnv config_, data_, runtime_;
    // The number of openStore calls still to be released.
    int storeOpen_ = 0;
    std::shared_ptr<SealScript> script_;
    std::shared_ptr<ScriptedFactory> factory_;
    test::RecordingViewer viewer_;
    CDBpacket packet_;
    ScriptedSealPresenter presenter_;
    std::vector<int> sleeps_;
};

TEST_F(SealObjectTest, WithoutSettingsTheOptionsTakeTheirDefaults) {
    auto s = make();
    // Without settings or a public file, every one of these flags defaults to 1.
    const std::int32_t* flags[] = {
        &s->options().ProtectedDoc,        &s->options().AutoRotate,
        &s->options().AddinCommandBar,     &s->options().BtnSignature,
        &s->options().BtnParamSet,         &s->options().BtnBarCode,
        &s->options().BtnHandwrite,        &s->options().BtnPostil,
        &s->options().BtnGroupVerify,      &s->options().BtnStraddle,
        &s->options().BtnRaycode,          &s->options().MenuDocVerify,
        &s->options().MenuDoffSign,        &s->options().MenuDeleteSign,
        &s->options().MenuDigitalSign,     &s->options().MenuDigitalVerify,
        &s->options().MenuLookCertificate, &s->options().DateCheck};
    for (const std::int32_t* f : flags) EXPECT_EQ(*f, 1);
    // These fields default to 0.
    for (const std::int32_t* f :
         {&s->options().AutoCertificate, &s->options().BlackShow, &s->options().WhiteBackgroup,
          &s->options().SupportVerifyType, &s->options().DateFmt, &s->options().DateAlign,
          &s->options().DateFontColor}) {
        EXPECT_EQ(*f, 0);
    }
    EXPECT_EQ(s->options().DateFontSize, 18);
    EXPECT_EQ(s->options().DateFontName, u"");
    EXPECT_EQ(s->options().CSPName, u"V&G gTbd MFBM");
    EXPECT_EQ(s->options().WebUrl, u"http://127.0.0.1:8089/RavelockServer/OfficeServer.jsp");
    // The web address is also handed on to the packet object given at construction.
    EXPECT_EQ(packet_.GetWebUrl(), s->options().WebUrl);
    ASSERT_EQ(s->options().DateFmtList.size(), 16u);
    EXPECT_EQ(s->options().DateFmtList[0], u"%Y-%m-%d");
    EXPECT_EQ(s->options().DateFmtList[9], u"%w年%J月%V日");
    EXPECT_EQ(s->options().DateFmtList[15], u"%d-%f-%y");
    // The count stays 1 and the print cookie stays 0 because nothing holds the sink without the
    // print connection.
    EXPECT_EQ(s->refCount(), 1);
    EXPECT_TRUE(s->sealList().empty());
    EXPECT_EQ(s->record().sealIndex, -1);
    EXPECT_TRUE(s->keySession().ready());
    EXPECT_TRUE(s->keySession().opensWithExtra());
    EXPECT_FALSE(s->keySession().keepsPinTag());
    EXPECT_TRUE(s->imageReady());
    EXPECT_TRUE(s->handwriterReady());
    EXPECT_EQ(s->printEventCookie(), 0u);
    EXPECT_TRUE(viewer_.calls.empty());
    // The server address reaches the engine first, as UTF-8.
    EXPECT_EQ(script_->calls.front(), "SetServerUrl " + WideToUtf8(s->options().WebUrl));
    // The factory is asked for five PIN failures at most, and for a key location under the data
    // folder.
    EXPECT_EQ(factory_->lastOptions.maxPinFailures, 5);
    EXPECT_EQ(factory_->lastOptions.keyLocation, (temp_ / "data" / "quillon" / "SealKey").string());
}

TEST_F(SealObjectTest, TheSettingsTemplateAndThePublicFileAreRead) {
    // The expectation shows each "___" in CSPName read as "&".
    writePublic("<CSPName>A___B___C</CSPName><WebUrl>http://server/x</WebUrl>");
    openStore();
    auto s = make();
    // The template's values where it has the leaf, the defaults elsewhere.
    EXPECT_EQ(s->options().DateCheck, 0);
    EXPECT_EQ(s->options().DateFmt, 8);
    EXPECT_EQ(s->options().DateAlign, 1);
    EXPECT_EQ(s->options().DateFontColor, 1);
    EXPECT_EQ(s->options().BtnStraddle, 1);
    EXPECT_EQ(s->options().MenuDigitalSign, 1);
    EXPECT_EQ(s->options().DateFmtList.size(), 16u);
    // Entry 15 differs from the default list (%F against %f), showing the template's list replaces
    // the default one.
    EXPECT_EQ(s->options().DateFmtList[15], u"%d-%F-%y");
    EXPECT_EQ(s->options().CSPName, u"A&B&C");
    // The public file's WebUrl overrides the default and reaches the packet too.
    EXPECT_EQ(s->options().WebUrl, u"http://server/x");
    EXPECT_EQ(packet_.GetWebUrl(), u"http://server/x");

    // The settings store's boolean rule, and a new reading after a change.
    ASSERT_TRUE(ResSetSetting(u"ProtectedDoc", u"yes"));
    // "yes" is not read as a boolean, so each field keeps its default: ProtectedDoc stays 1 and
    // AutoCertificate stays 0. Lower-case "true" and upper-case "FALSE" are both read.
    ASSERT_TRUE(ResSetSetting(u"AutoCertificate", u"yes"));
    ASSERT_TRUE(ResSetSetting(u"BlackShow", u"true"));
    ASSERT_TRUE(ResSetSetting(u"MenuDoffSign", u"FALSE"));
    // "x" is no number, so DateFontSize keeps 18.
    ASSERT_TRUE(ResSetSetting(u"DateFontSize", u"x"));
    // Changes in the store reach options() only when they are read again.
    s->LoadOptions();
    EXPECT_EQ(s->options().ProtectedDoc, 1);
    EXPECT_EQ(s->options().AutoCertificate, 0);
    EXPECT_EQ(s->options().BlackShow, 1);
    EXPECT_EQ(s->options().MenuDoffSign, 0);
    EXPECT_EQ(s->options().DateFontSize, 18);
}

// Without an engine, every key operation answers kTextNoSealModule, GetKeyCount gives 0 and
// IsSameKey gives false. The handwriting component is still made but reports not ready.
TEST_F(SealObjectTest, ComponentsThatCannotBeMadeOrAreNotReadyLeaveTheObjectUsable) {
    script_->makeEngine = false;
    script_->makeImage = false;
    script_->handwritingSetUp = false;
    auto s = make();
    EXPECT_EQ(s->keySession().engine(), nullptr);
    EXPECT_FALSE(s->keySession().ready());
    EXPECT_EQ(s->imageComponent(), nullptr);
    EXPECT_FALSE(s->imageReady());
    EXPECT_NE(s->handwriter(), nullptr);
    EXPECT_FALSE(s->handwriterReady());
    std::vector<KeySealEntry> list;
    EXPECT_EQ(s->OpenKey(0, -1), kTextNoSealModule);
    EXPECT_EQ(s->ListKeySeals(list, 0), kTextNoSealModule);
    EXPECT_EQ(s->ChooseSeal(nullptr, 0, 0), kTextNoSealModule);
    EXPECT_EQ(s->VerifyPin(u"1234", false, false), kTextNoSealModule);
    EXPECT_EQ(s->ShowSealParams(), kTextNoSealModule);
    EXPECT_EQ(s->GetKeyCount(), 0);
    EXPECT_FALSE(s->IsSameKey());
}

// Status 2 yields an engine that exists but is not ready. The viewer shows exactly one message,
// and key operations still answer kTextNoSealModule.
TEST_F(SealObjectTest, AnEngineThatIsNotReadyIsReportedOnce) {
    script_->status = 2;
    auto s = make();
    EXPECT_NE(s->keySession().engine(), nullptr);
    EXPECT_FALSE(s->keySession().ready());
    EXPECT_EQ(viewer_.callsOf("ShowMessage"), std::vector<std::string>{"ShowMessage 288 1 0"});
    EXPECT_EQ(s->OpenKey(0, -1), kTextNoSealModule);
}

// release() hands the object to manual reference counting, so its lifetime is driven only by
// AddRef and Release here.
TEST_F(SealObjectTest, CountsReferencesAsCom) {
    auto* s = make().release();
    EXPECT_EQ(s->AddRef(), 1u);
    EXPECT_EQ(s->refCount(), 2);
    EXPECT_EQ(s->Release(), 1u);
    // The pointer is preset to a non-null value, so the later check shows a failed query writes
    // nullptr.
    void* out = reinterpret_cast<void*>(1);
    // Each supported interface returns the same IDispatch pointer and adds a reference. The loop
    // releases it again, so the count is back to 1 afterwards.
    for (const IID& iid :
         {IID_IUnknown, IID_IDispatch, IID_SealPrintEvents, IID_SealPrintEvents2}) {
        ASSERT_EQ(s->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<IDispatch*>(s));
        s->Release();
    }
    EXPECT_EQ(s->QueryInterface(IID_IConnectionPoint, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s->refCount(), 1);
    // Preset to 9 so the check proves GetTypeInfoCount wrote 0.
    std::uint32_t count = 9;
    EXPECT_EQ(s->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s->GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
    // The last release frees it (the sanitizer build would see a leak).
    EXPECT_EQ(s->Release(), 0u);
}

// Names are matched exactly and case-sensitively: a lower-case or shortened name, an empty name, a
// null name or a null array all give E_NOTIMPL. Only the first name is looked up; the second id
// keeps its preset -5, and so does the first on failure.
TEST_F(SealObjectTest, NamesThePrintEventsExactly) {
    auto s = make();
    struct Case {
        const char16_t* name;
        HRESULT result;
        DISPID id;
    } cases[] = {{u"OnDocumentPrintBefore", S_OK, 201}, {u"OnDocumentPrintAfter", S_OK, 202},
                 {u"OnPenClickEvent", S_OK, 209},       {u"ondocumentprintbefore", E_NOTIMPL, -5},
                 {u"OnDocumentPrint", E_NOTIMPL, -5},   {u"", E_NOTIMPL, -5}};
    for (const Case& c : cases) {
        const char16_t* names[] = {c.name, u"ignored"};
        DISPID ids[2] = {-5, -5};
        EXPECT_EQ(s->GetIDsOfNames(IID_NULL, names, 2, 0, ids), c.result);
        EXPECT_EQ(ids[0], c.id);
        EXPECT_EQ(ids[1], -5);
    }
    const char16_t* none[] = {nullptr};
    DISPID id = -5;
    EXPECT_EQ(s->GetIDsOfNames(IID_NULL, none, 1, 0, &id), E_NOTIMPL);
    EXPECT_EQ(s->GetIDsOfNames(IID_NULL, nullptr, 1, 0, &id), E_NOTIMPL);
}

TEST_F(SealObjectTest, PrintEventsArriveThroughTheComponentsConnection) {
    // With this answer the handwriting component sets up the print connection, so a non-zero
    // cookie is expected.
    script_->handwritingAnswers = {"ExecutePrintProcess"};
    // ExtParam1 is taken from the packet when the before-print event fills its second argument.
    packet_.SetMsgByName("ExtParam1", "first");
    auto s = make();
    ASSERT_NE(s->printEventCookie(), 0u);
    EXPECT_EQ(s->refCount(), 2);  // the connection holds the sink
    // The opened file's name is what the before-print event hands back in its first argument.
    s->DocumentOpened(u"C:/docs/a.pdf");

    // Before printing: file name, ExtParam1, ExtParam2 into the referenced variants.
    Variant v0, v1, v2;
    // v2 starts as an integer, to show the event replaces its type with an empty string.
    VariantSetInt(&v2, 5);
    VARIANT args[3];
    // Every argument is a by-reference variant, so the event writes into v0, v1 and v2 themselves.
    for (VARIANT* v : {&args[0], &args[1], &args[2]}) v->vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &v0;
    args[1].pvarVal = &v1;
    args[2].pvarVal = &v2;
    DISPPARAMS params;
    params.rgvarg = args;
    params.cArgs = 3;
    EXPECT_EQ(script_->printEvents.Fire(201, &params), 1u);
    EXPECT_EQ(VariantText(&v0), u"C:/docs/a.pdf");
    EXPECT_EQ(VariantText(&v1), u"first");
    EXPECT_EQ(v2.vt, VT_BSTR);
    EXPECT_EQ(VariantText(&v2), u"");

    // After printing: without a print host nothing was printed.
    Variant result;
    // Preset to true so the check proves the after-print event wrote false.
    VariantSetBool(&result, true);
    args[1].pvarVal = &result;
    params.cArgs = 2;
    script_->printEvents.Fire(202, &params);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);

    // The pen event and unknown ids do nothing; missing arguments are no fault.
    Variant untouched;
    // Event 209 and the unknown id 7 must leave this variant empty. Event 201 with a single
    // argument fills only the file name, and null params are accepted with S_OK.
    args[0].pvarVal = &untouched;
    params.cArgs = 1;
    EXPECT_EQ(s->Invoke(209, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(s->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(untouched.vt, VT_EMPTY);
    EXPECT_EQ(s->Invoke(201, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(VariantText(&untouched), u"C:/docs/a.pdf");
    EXPECT_EQ(s->Invoke(201, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              S_OK);

    // Going away ends the connection first.
    s.reset();
    // Destroying the object leaves no sink on the connection.
    EXPECT_EQ(script_->printEvents.sinkCount(), 0u);
}

TEST_F(SealObjectTest, EveryOpenGetsItsOwnLoadTick) {
    auto s = make();
    // 0 before any document is opened.
    EXPECT_EQ(s->documentLoadTick(), 0);
    s->DocumentOpened(u"a.pdf");
    const std::int32_t first = s->documentLoadTick();
    s->DocumentOpened(u"a.pdf");
    EXPECT_GT(first, 0);
    EXPECT_GT(s->documentLoadTick(), first);
    // LoadTick::Next must keep rising strictly across 1000 calls.
    std::int32_t last = LoadTick::Next();
    for (int i = 0; i < 1000; ++i) {
        std::int32_t next = LoadTick::Next();
        EXPECT_GT(next, last);
        last = next;
    }
}

// Items appear once the open count exceeds itemsAfterOpens. With 1, the first open finds none, the
// pause records 400, and the second open finds them, so opens is 2. With 100, three opens give two
// pauses and kTextLoadSealInfoFailed. An openItems of 0 never waits for items.
TEST_F(SealObjectTest, OpeningAKeyTriesThreeTimesForItsItems) {
    script_->items = {item("A", ".gif")};
    struct Case {
        const char* what;
        int openItems;
        int itemsAfterOpens;
        int opens;
        std::vector<int> sleeps;
        int result;
    } cases[] = {
        {"items not asked for", 0, 100, 1, {}, 0},
        {"items at once", 1, 0, 1, {}, 0},
        {"items at the second try", 1, 1, 2, {400}, 0},
        {"items never", 1, 100, 3, {400, 400}, kTextLoadSealInfoFailed},
    };
    // One object serves every case; the script's counters and the pause log are reset before each.
    auto s = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script_->opens = 0;
        script_->itemsAfterOpens = c.itemsAfterOpens;
        sleeps_.clear();
        EXPECT_EQ(s->OpenKey(c.openItems, -1), c.result);
        EXPECT_EQ(script_->opens, c.opens);
        EXPECT_EQ(sleeps_, c.sleeps);
    }
    // A failing open is returned at once, without further tries. The extended open receives both
    // arguments and the location KeyLocation() reports.
    script_->openResult = kTextNoKey;
    script_->opens = 0;
    EXPECT_EQ(s->OpenKey(1, 7), kTextNoKey);
    EXPECT_EQ(script_->opens, 1);
    EXPECT_EQ(script_->calls.back(), "OpenKeyEx 1 7");
    EXPECT_EQ(script_->locations.back(), s->KeyLocation());

    // Without the extended open, the plain one.
    script_->openEx = false;
    // With the extended open off, the plain open is called with only the first argument.
    script_->openResult = 0;
    auto plain = make();
    EXPECT_EQ(plain->OpenKey(0, -1), 0);
    EXPECT_EQ(script_->calls.back(), "OpenKey 0");
}

// A seal file name, once set, is the key location. Clearing it falls back to the SealKeyPath
// setting; without either, the data-folder default applies.
TEST_F(SealObjectTest, TheKeyIsFoundThroughTheSealFileNameFirst) {
    auto s = make();
    s->SetSignatureFileName(u"/media/key/SealKey.xml");
    EXPECT_EQ(s->KeyLocation(), "/media/key/SealKey.xml");
    s->OpenKey(0, -1);
    EXPECT_EQ(script_->locations.back(), "/media/key/SealKey.xml");
    openStore();
    ASSERT_TRUE(ResSetSetting(u"SealKeyPath", u"/srv/keys"));
    s->SetSignatureFileName({});
    EXPECT_EQ(s->KeyLocation(), "/srv/keys");
}

// The list passed in is cleared first, so the old entry is gone even when the key has no items.
TEST_F(SealObjectTest, ListsTheKeysGifSeals) {
    auto s = make();
    std::vector<KeySealEntry> list = {{u"old", 9}};
    EXPECT_EQ(s->ListKeySeals(list, 0), 0);
    EXPECT_TRUE(list.empty());  // a key without items

    script_->items = {item("one", ".png"), item("公章", ".GIF"), item("three", ".gif"),
                      item("four", "")};
    // Only ".gif" items are listed, in either letter case. Each entry carries the item's index in
    // the key's full item list, so 公章 is 1 and three is 2. The key's serial is recorded, and the
    // chosen item is reset to -1.
    EXPECT_EQ(s->ListKeySeals(list, 0), 0);
    EXPECT_EQ(list, (std::vector<KeySealEntry>{{u"公章", 1}, {u"three", 2}}));
    EXPECT_EQ(s->record().KeySerial, "KEY-1");
    EXPECT_EQ(s->record().keyItemIndex, -1);

    // The same key keeps the chosen item; another key forgets it.
    test::editRecord(*s, [](SealInfo& r) { r.keyItemIndex = 2; });
    EXPECT_EQ(s->ListKeySeals(list, 7), 0);  // other modes list like 0
    EXPECT_EQ(s->record().keyItemIndex, 2);
    script_->serial = "KEY-2";
    EXPECT_EQ(s->ListKeySeals(list, 0), 0);
    EXPECT_EQ(s->record().KeySerial, "KEY-2");
    EXPECT_EQ(s->record().keyItemIndex, -1);
}

// Modes 1 and 6 give a single entry with a text in the CurLang language and no item index. The
// loop checks that no call starting with "GetItem" reaches the engine.
TEST_F(SealObjectTest, BarcodeAndRaycodeModesListOneEntryWithoutTheKeysItems) {
    openStore();
    ResSetSetting(u"CurLang", u"English");
    script_->items = {item("A", ".gif")};
    auto s = make();
    for (auto [mode, text] :
         {std::pair{1, u"2D Barcode"}, std::pair{6, u"Anti-Counterfeit Code"}}) {
        SCOPED_TRACE(mode);
        std::vector<KeySealEntry> list;
        script_->calls.clear();
        EXPECT_EQ(s->ListKeySeals(list, mode), 0);
        EXPECT_EQ(list, (std::vector<KeySealEntry>{{text, std::nullopt}}));
        // rfind with position 0 tests only for a prefix.
        for (const std::string& call : script_->calls) EXPECT_NE(call.rfind("GetItem", 0), 0u);
    }
}

// Even with the record naming the engine's own serial, a failing engine gives
// kTextSealModuleFailed and IsSameKey is false.
TEST_F(SealObjectTest, EngineCallsThatFailGiveTheModuleText) {
    script_->items = {item("A", ".gif")};
    auto s = make();
    test::editRecord(*s, [](SealInfo& r) { r.SetText(SealInfo::kKeySerial, "KEY-1"); });
    script_->callsFail = true;
    std::vector<KeySealEntry> list;
    EXPECT_EQ(s->ListKeySeals(list, 0), kTextSealModuleFailed);
    EXPECT_EQ(s->VerifyPin(u"1234", false, false), kTextSealModuleFailed);
    EXPECT_FALSE(s->IsSameKey());
}

// Seen through the dialog log: mode 0 opens dialog mode 0 with straddle passed through, mode 1
// opens mode 2 with one entry, and mode 6 opens mode 3. Accepting returns 0 and cancelling -1; the
// typed password is kept either way.
TEST_F(SealObjectTest, ChoosingASealShowsTheDialogWithTheKeysSeals) {
    script_->items = {item("A", ".gif"), item("B", ".gif")};
    auto s = make();
    presenter_.QueueSealDialog({true, u"typed"});
    EXPECT_EQ(s->ChooseSeal(nullptr, 0, 1), 0);
    EXPECT_EQ(s->password(), u"typed");
    presenter_.QueueSealDialog({false, u"other"});
    EXPECT_EQ(s->ChooseSeal(nullptr, 1, 0), -1);
    EXPECT_EQ(s->password(), u"other");
    EXPECT_EQ(s->ChooseSeal(nullptr, 6, 0), -1);  // nothing queued: cancelled
    ASSERT_EQ(presenter_.sealDialogs.size(), 3u);
    EXPECT_EQ(presenter_.sealDialogs[0].mode, 0);
    EXPECT_EQ(presenter_.sealDialogs[0].straddle, 1);
    EXPECT_EQ(presenter_.sealDialogs[0].seals, (std::vector<KeySealEntry>{{u"A", 0}, {u"B", 1}}));
    EXPECT_EQ(presenter_.sealDialogs[0].sealObject, s.get());
    EXPECT_EQ(presenter_.sealDialogs[1].mode, 2);
    EXPECT_EQ(presenter_.sealDialogs[1].seals.size(), 1u);
    EXPECT_EQ(presenter_.sealDialogs[2].mode, 3);

    // A key without a serial or a failing open ends before any dialog, which is why the count
    // stays 3. Without a presenter the result is -1.
    script_->serial.clear();
    EXPECT_EQ(s->ChooseSeal(nullptr, 0, 0), kTextNoKey);
    script_->serial = "KEY-1";
    script_->openResult = 21;
    EXPECT_EQ(s->ChooseSeal(nullptr, 0, 0), 21);
    EXPECT_EQ(presenter_.sealDialogs.size(), 3u);
    s->SetPresenter(nullptr);
    script_->openResult = 0;
    EXPECT_EQ(s->ChooseSeal(nullptr, 0, 0), -1);
}

// A record without a serial is another key, so the PIN is refused with kTextOtherKey.
TEST_F(SealObjectTest, ThePinIsCheckedByTheEngineOnTheSameKey) {
    auto s = make();
    EXPECT_EQ(s->VerifyPin(u"1234", true, false), kTextOtherKey);  // the record names no key
    test::editRecord(*s, [](SealInfo& r) { r.SetText(SealInfo::kKeySerial, "KEY-1"); });
    EXPECT_TRUE(s->IsSameKey());
    // On the same key the engine checks the PIN; a wrong one returns the script's answer, 2 unless
    // set.
    EXPECT_EQ(s->VerifyPin(u"1234", true, false), 0);
    EXPECT_EQ(script_->calls.back(), "CheckPin 1234 0");
    EXPECT_EQ(s->VerifyPin(u"0000", true, false), 2);
    script_->wrongPinResult = 3;
    EXPECT_EQ(s->VerifyPin(u"0000", false, false), 3);
    script_->calls.clear();
    // With the third argument true on the same key, the engine is not asked and 0 is returned. On
    // another key, kTextOtherKey still comes first.
    EXPECT_EQ(s->VerifyPin(u"anything", false, true), 0);
    EXPECT_TRUE(script_->calls.empty());
    script_->serial = "KEY-9";
    EXPECT_FALSE(s->IsSameKey());
    EXPECT_EQ(s->VerifyPin(u"1234", true, true), kTextOtherKey);
    EXPECT_EQ(s->GetKeyCount(), 1);
    script_->keyCount = 3;
    EXPECT_EQ(s->GetKeyCount(), 3);
}

// Cancelling leaves the options as they were; only OK reads the store again, so BlackShow becomes
// 1 only after the second dialog.
TEST_F(SealObjectTest, TheParameterDialogReloadsTheOptionsAfterOk) {
    openStore();
    auto s = make();
    ResSetSetting(u"BlackShow", u"1");
    presenter_.QueueParamDialog(false);
    EXPECT_EQ(s->ShowSealParams(), 0);
    EXPECT_EQ(s->options().BlackShow, 0);
    presenter_.QueueParamDialog(true);
    EXPECT_EQ(s->ShowSealParams(), 0);
    EXPECT_EQ(s->options().BlackShow, 1);
    EXPECT_EQ(presenter_.paramDialogs, 2);
}

// SetPinTag returns 1 when it sets the mark and 0 when the mark is already set. The PIN is kept by
// the engine, and no cache file is written.
TEST_F(SealObjectTest, AnEngineThatKeepsThePinKeepsItsMarkToo) {
    script_->pinTag = true;
    auto s = make();
    ASSERT_TRUE(s->keySession().keepsPinTag());
    EXPECT_EQ(s->SetPinTag(), 1);
    EXPECT_EQ(s->SetPinTag(), 0);
    EXPECT_TRUE(s->HasPinTag());
    EXPECT_EQ(s->SavePin(u"密码1"), 1);
    EXPECT_EQ(script_->keptPin, "密码1");
    EXPECT_EQ(s->LoadPin(), u"密码1");
    EXPECT_EQ(s->ClearPinTag(), 1);
    EXPECT_FALSE(s->HasPinTag());
    EXPECT_FALSE(fs::exists(temp_ / "run" / "quillon-" / PinCache::kFileName));
}

// The first ClearPinTag removes any mark left behind, so the test starts unmarked. Clearing
// returns 1 once and 0 when nothing is left.
TEST_F(SealObjectTest, WithoutTheEnginesMarkAGlobalAtomIsTheMark) {
    auto s = make();
    ASSERT_FALSE(s->keySession().keepsPinTag());
    s->ClearPinTag();
    EXPECT_FALSE(s->HasPinTag());
    EXPECT_EQ(s->SetPinTag(), 1);
    EXPECT_EQ(s->SetPinTag(), 0);
    // The mark outlives the object.
    s.reset();
    auto again = make();
    EXPECT_TRUE(again->HasPinTag());
    EXPECT_EQ(again->ClearPinTag(), 1);
    EXPECT_EQ(again->ClearPinTag(), 0);
    EXPECT_FALSE(again->HasPinTag());
}

TEST_F(SealObjectTest, ThePinCacheIsPrivateAndOnlyACipherTextReadsBack) {
    auto s = make();
    // The cache folder is chosen here and made before the first save.
    s->SetPinCacheFolder((temp_ / "cache").string());
    fs::create_directories(temp_ / "cache");
    const fs::path file = temp_ / "cache" / PinCache::kFileName;
    // The mark without a file remembers nothing.
    EXPECT_EQ(s->LoadPin(), u"");
    test::writeFile(file, "old");
    // The old file is readable by everyone, so the check after SavePin shows it is made owner-only
    // (0600).
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    ASSERT_EQ(s->SavePin(u"pin 12345"), 1);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string cipher = test::readFile(file);
    // "pin 12345" is 9 bytes, one more than an 8-byte DES block, so it needs two blocks of 16 hex
    // digits each.
    EXPECT_EQ(cipher.size(), 32u);  // two blocks, no line end
    EXPECT_EQ(cipher.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(cipher.find("pin"), std::string::npos);
    EXPECT_EQ(s->LoadPin(), u"pin 12345");
    // Without the setting the key text is the stored one, which files already
    // written depend on.
    DES des;
    des.SetKey("QuillonPinCache-18", 0);
    des.DecryptText(cipher.c_str(), 0);
    EXPECT_STREQ(des.GetPlainText(), "pin 12345");
    // An empty PIN is not saved.
    EXPECT_EQ(s->SavePin(u""), 0);

    // Anything but a cipher text is no remembered PIN (never the cipher's
    // complaint in place of a PIN).
    for (const std::string& damaged :
         {cipher.substr(0, 15), cipher + "0", cipher.substr(0, 16) + std::string(16, 'g'),
          std::string(32, 'A'), std::string(PinCache::kMaxCipherText + 16, '0'), std::string()}) {
        SCOPED_TRACE(damaged.size());
        test::writeFile(file, damaged);
        EXPECT_EQ(s->LoadPin(), u"");
    }
    // A file made under another key text deciphers into no typed text: no
    // remembered PIN, never those bytes in its place.
    ASSERT_EQ(s->SavePin(u"pin 12345"), 1);
    // Setting PinCacheKey changes the key text, so the file saved under the default key no longer
    // reads back.
    openStore();
    ResSetSetting(u"PinCacheKey", u"another key text 18");
    EXPECT_EQ(s->LoadPin(), u"");
}

// Without a chosen folder, the cache lands somewhere under the runtime folder, inside a folder
// that is owner-only.
TEST_F(SealObjectTest, ThePinCacheGoesToThePrivateTemporaryFolder) {
    auto s = make();
    ASSERT_EQ(s->SavePin(u"2468"), 1);
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(temp_ / "run")) {
        if (entry.path().filename() == PinCache::kFileName) {
            found = true;
            EXPECT_EQ(fs::status(entry.path().parent_path()).permissions(), fs::perms::owner_all);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(s->LoadPin(), u"2468");
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// The seal object over this system's own seal kit and a real key.
TEST_F(SealObjectTest, WorksWithARealKeyThroughTheSealFileName) {
    // The test key holds PIN 246810 and two seals. The failure limit of 2 makes the second wrong
    // PIN lock the key.
    test::makeTestKey(temp_ / "key", "246810", {"Official", "Contract"});
    openStore();
    ResSetSettingInt(u"PinMaxFailures", 2);
    // Without a factory the object uses the system's own seal kit.
    auto s = std::make_unique<TSignature>(&viewer_, &packet_);
    s->SetKeyPause([this](int ms) { sleeps_.push_back(ms); });
    ASSERT_TRUE(s->keySession().ready());
    EXPECT_TRUE(s->keySession().keepsPinTag());
    EXPECT_TRUE(s->imageReady());
    EXPECT_FALSE(s->handwriterReady());  // no pen window yet
    // No file name is set yet, so no key is found.
    EXPECT_EQ(s->OpenKey(1, -1), kTextNoKey);
    s->SetSignatureFileName(Utf8ToWide((temp_ / "key").string()));
    std::vector<KeySealEntry> list;
    ASSERT_EQ(s->ListKeySeals(list, 0), 0);
    EXPECT_EQ(list, (std::vector<KeySealEntry>{{u"Official", 0}, {u"Contract", 1}}));
    EXPECT_TRUE(s->IsSameKey());
    EXPECT_EQ(s->GetKeyCount(), 1);
    EXPECT_EQ(s->VerifyPin(u"246810", true, false), 0);
    // One wrong PIN gives kSealKitWrongPin, the second locks the key, and then even the right PIN
    // is refused.
    EXPECT_EQ(s->VerifyPin(u"1", true, false), kSealKitWrongPin);
    EXPECT_EQ(s->VerifyPin(u"2", true, false), kSealKitKeyLocked);
    EXPECT_EQ(s->VerifyPin(u"246810", true, false), kSealKitKeyLocked);
    // The items were there on the first open, so no retry pause was taken.
    EXPECT_TRUE(sleeps_.empty());
    auto certificates = s->CreateCertificateComponent();
    ASSERT_NE(certificates, nullptr);
    // The certificate component opens with the same PIN given directly.
    certificates->SetPin("246810");
    EXPECT_TRUE(certificates->OpenCertificate());
}

}  // namespace
}  // namespace quillon
