// libquillon.so as a host uses it: what it exports, its registration in the
// per-user registry file, and a control made through its class object,
// driven across the module's edge.

#include <gtest/gtest.h>

#include <QWidget>
#include <set>
#include <sstream>

#include "control/Quillon_tlb.h"
#include "control/module/LoadedModule.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ControlWidget.h"
#include "platform/com/Dispatch.h"
#include "platform/com/IConnectionPoint.h"
#include "platform/com/Registry.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::loadedModule;

// Checks the module two ways: the entry points loadedModule resolved must all be present, and nm's
// list of defined dynamic symbols, once the tool chain's names are filtered out, must be exactly
// those four, so any other exported name of ours fails.
TEST(ModuleTest, ExportsTheFourEntryPointsAndNothingElseOfOurs) {
    const auto& m = loadedModule();
    ASSERT_NE(m.handle, nullptr) << QUILLON_MODULE_PATH;
    EXPECT_NE(m.getClassObject, nullptr);
    EXPECT_NE(m.canUnloadNow, nullptr);
    EXPECT_NE(m.registerServer, nullptr);
    EXPECT_NE(m.unregisterServer, nullptr);

    // With -D and --defined-only, nm lists only symbols the module itself defines in its dynamic
    // table, so names it imports from Qt or the C library never appear.
    const auto nm = test::runCommand({"nm", "-D", "--defined-only", QUILLON_MODULE_PATH});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::set<std::string> ours;
    std::istringstream lines(nm.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The name is the text after the last space; on a line with no space rfind gives npos,
        // npos + 1 wraps to 0 and the whole line is kept. For example "0000000000012340 T
        // DllGetClassObject" yields "DllGetClassObject".
        const std::string name = line.substr(line.rfind(' ') + 1);
        // Names with two leading underscores are the tool chain's (a
        // sanitizer's, say), never ours; so is the type information of the
        // standard library's classes, which a sanitizer's type checks keep
        // shared between modules, and the static locals of its functions,
        // which the compiler makes unique across modules (shared_ptr's
        // make_shared tag).
        auto startsWith = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
        // rfind with a start of 0 can only match at the beginning, so each check is a prefix test;
        // _ZTI and _ZTS are the mangled typeinfo and typeinfo-name prefixes, and _ZZ starts a
        // function's static local.
        if (startsWith("__") || startsWith("_ZTISt") || startsWith("_ZTSSt") ||
            startsWith("_ZTINSt") || startsWith("_ZTSNSt") || startsWith("_ZZNSt"))
            continue;
        ours.insert(name);
    }
    // Comparing whole sets fails both on a missing entry point and on any extra name.
    EXPECT_EQ(ours, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                           "DllRegisterServer", "DllUnregisterServer"}));
}

TEST(ModuleTest, RegistersInThePerUserRegistryAndUnregistersAgain) {
    test::TempDir config;
    // The variable is set before defaultPath is asked for the file. A foreign key is then seeded
    // so the test can tell that unregistering removes only the module's own keys.
    test::ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    const std::string file = RegistryFile::defaultPath();
    {
        // Someone else's registration, which must stay.
        RegistryFile other(file);
        // An empty value name stands for the key's default value, as in the table below.
        ASSERT_TRUE(
            other.setValue("Other.Thing\\CLSID", "", "{00000000-0000-0000-0000-000000000001}"));
        ASSERT_TRUE(other.save());
    }
    const auto& m = loadedModule();
    ASSERT_EQ(m.registerServer(), S_OK);

    const std::string cls = "CLSID\\" + formatGuid(CLSID_PDFReader);
    const std::string lib = formatGuid(LIBID_Quillon);
    RegistryFile registry(file);
    ASSERT_TRUE(registry.ok());
    // value_or("") turns a missing InprocServer32 entry into an empty path, which then fails the
    // is_absolute check instead of throwing.
    const std::string modulePath = registry.value(cls + "\\InprocServer32").value_or("");
    EXPECT_TRUE(std::filesystem::path(modulePath).is_absolute()) << modulePath;
    EXPECT_TRUE(std::filesystem::equivalent(modulePath, QUILLON_MODULE_PATH)) << modulePath;
    // Expected registry entries as key, value name and data. ToolboxBitmap32 is the registered
    // module path followed by ",1", and the TypeLib linux entry is the module path itself.
    struct Value {
        std::string key, name, value;
    } const values[] = {
        {cls, "", "PDFReader"},
        {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {"Quillon.PDFReader", "", "PDFReader"},
        {"Quillon.PDFReader\\CLSID", "", formatGuid(CLSID_PDFReader)},
        {cls + "\\ProgID", "", "Quillon.PDFReader"},
        {cls + "\\Version", "", "1.0"},
        {cls + "\\Typelib", "", lib},
        {cls + "\\MiscStatus", "", "0"},
        {cls + "\\MiscStatus\\1", "", "131473"},
        {cls + "\\ToolboxBitmap32", "", modulePath + ",1"},
        {cls + "\\Control", "", ""},
        {cls + "\\Verb", "", ""},
        {cls + "\\Verb\\0", "", "Properties,0,2"},
        {"TypeLib\\" + lib + "\\1.0", "", "Quillon Library"},
        {"TypeLib\\" + lib + "\\1.0\\0\\linux", "", modulePath},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.key + " " + v.name);
        EXPECT_EQ(registry.value(v.key, v.name), v.value);
    }
    // Registering again writes the same registration.
    const std::string once = test::readFile(file);
    ASSERT_EQ(m.registerServer(), S_OK);
    EXPECT_EQ(test::readFile(file), once);

    // Unregistering removes the three roots written above, while the Other.Thing key seeded before
    // registering stays.
    ASSERT_EQ(m.unregisterServer(), S_OK);
    RegistryFile after(file);
    EXPECT_FALSE(after.hasKey(cls));
    EXPECT_FALSE(after.hasKey("Quillon.PDFReader"));
    EXPECT_FALSE(after.hasKey("TypeLib\\" + lib));
    EXPECT_TRUE(after.hasKey("Other.Thing\\CLSID"));
    // Nothing left to remove is no failure.
    EXPECT_EQ(m.unregisterServer(), S_OK);
}

// A sink on this side of the module's edge.
class Sink final : public IDispatch {
  public:
    // Starts at 1 for the stack object's own reference. AddRef and Release only count and never
    // delete, so the final count shows whether the control released every reference it took.
    int refs = 1;
    std::vector<DISPID> heard;
    HRESULT QueryInterface(REFIID iid, void** out) override {
        // Only IUnknown and the event interface are answered, both with the same IDispatch
        // pointer; any other iid gets a null pointer and E_NOINTERFACE.
        if (iid == IID_IUnknown || iid == DIID_IPDFReaderEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    HRESULT GetTypeInfoCount(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const char16_t* const*, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, std::uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   std::uint32_t*) override {
        // Records just the dispatch id of each event fired, ignoring its arguments, so the test
        // can compare the sequence of events heard.
        heard.push_back(id);
        return S_OK;
    }
};

TEST(ModuleTest, MakesTheControlThroughItsClassObject) {
    const auto& m = loadedModule();
    ASSERT_NE(m.getClassObject, nullptr);
    // IID_IDispatch serves as a class id the module does not serve; out is preset to non-null to
    // show that the failure path clears it.
    const CLSID other = IID_IDispatch;
    void* out = &out;
    EXPECT_EQ(m.getClassObject(&other, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m.getClassObject(&CLSID_PDFReader, &IID_IClassFactory, nullptr), E_POINTER);

    ComPtr<IClassFactory> factory, again;
    ASSERT_EQ(m.getClassObject(&CLSID_PDFReader, &IID_IClassFactory,
                               reinterpret_cast<void**>(factory.put())),
              S_OK);
    ASSERT_EQ(m.getClassObject(&CLSID_PDFReader, &IID_IClassFactory,
                               reinterpret_cast<void**>(again.put())),
              S_OK);
    // Two requests answer the same factory. Holding factory references still lets canUnloadNow
    // answer S_OK; only LockServer(true) or a live control makes it S_FALSE.
    EXPECT_EQ(factory.get(), again.get());
    EXPECT_EQ(m.canUnloadNow(), S_OK);
    ASSERT_EQ(factory->LockServer(true), S_OK);
    EXPECT_EQ(m.canUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(false), S_OK);

    ComPtr<IDispatch> control;
    ASSERT_EQ(
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(control.put())),
        S_OK);
    EXPECT_EQ(m.canUnloadNow(), S_FALSE);

    // Names, numbers and texts across the edge.
    const char16_t* names[] = {u"pagecount"};
    DISPID id = 0;
    ASSERT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // The lowercase name resolves to the fixed dispatch id 216; with no document open the property
    // reads 0.
    EXPECT_EQ(id, 216);
    Variant pages;
    ASSERT_EQ(
        control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &pages, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(pages.vt, VT_I4);
    EXPECT_EQ(pages.lVal, 0);
    VARIANT name;
    VariantSetText(&name, u"报告.pdf");
    // A property put passes its single argument named DISPID_PROPERTYPUT. Id 206 is put, then read
    // back, to check that non-ASCII UTF-16 text survives the edge; the raw VARIANT is cleared by
    // hand.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put;
    put.rgvarg = &name;
    put.cArgs = 1;
    put.rgdispidNamedArgs = &named;
    put.cNamedArgs = 1;
    ASSERT_EQ(
        control->Invoke(206, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    VariantClear(&name);
    Variant back;
    ASSERT_EQ(
        control->Invoke(206, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &back, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(VariantText(&back), u"报告.pdf");

    // The widget is a QWidget of the one Qt of the process.
    ComPtr<IControlWidget> widget;
    ASSERT_EQ(control->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(widget.put())),
              S_OK);
    void* form = nullptr;
    // GetWidget hands back a void*, and the cast to QWidget* holds only because the module and the
    // test share one Qt in the process.
    ASSERT_EQ(widget->GetWidget(&form), S_OK);
    EXPECT_EQ(static_cast<QWidget*>(form)->objectName(), "PDFReader");
    widget.reset();

    // A sink here hears the control's end.
    Sink sink;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> events;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer,
                                      reinterpret_cast<void**>(container.put())),
              S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID_IPDFReaderEvents, events.put()), S_OK);
    std::uint32_t cookie = 0;
    // Advise takes a reference on the sink. Dropping the connection point, the container and the
    // last control reference ends the control, which must fire kEventOnDestroy once and give the
    // sink's reference back, leaving refs at 1 and the module unloadable again.
    ASSERT_EQ(events->Advise(&sink, &cookie), S_OK);
    events.reset();
    container.reset();
    control.reset();
    EXPECT_EQ(sink.heard, std::vector<DISPID>{kEventOnDestroy});
    EXPECT_EQ(sink.refs, 1);
    EXPECT_EQ(m.canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace quillon
