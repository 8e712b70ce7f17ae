// The module loader: classes found by ProgID through the per-user registry
// file, modules loaded by their registered absolute path only, registration
// through the module's own entry points, and an answer and a reason for
// each way that fails. The module is the fake control of module/.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "control/Quillon_tlb.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InprocServer.h"
#include "platform/com/Registry.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The module path is supplied at build time by the macro.
const std::string kFakeModule = QUILLON_FAKE_MODULE;
// A real shared library that is no module: it exports none of the entry points.
const std::string kNotAModule = QUILLON_NOT_A_MODULE;
// The narrow ProgID used to build registry key paths and to search error texts.
const std::string kProgId = "Quillon.PDFReader";

// Runs the scope in another working folder.
class ScopedFolder {
  public:
    // Saves the working folder before changing it. The destructor puts it back, even when an
    // assertion leaves the scope early.
    explicit ScopedFolder(const fs::path& folder) : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedFolder() { fs::current_path(old_); }

  private:
    fs::path old_;
};

class InprocServerTest : public ::testing::Test {
  protected:
    // Writes the key's unnamed value and saves the file. Being in a void helper, a failing ASSERT
    // leaves only the helper, not the test.
    static void set(const std::string& key, const std::string& value) {
        RegistryFile registry(RegistryFile::defaultPath());
        ASSERT_TRUE(registry.setValue(key, "", value));
        ASSERT_TRUE(registry.save());
    }
    // Yields "(none)" for an absent value, so mismatches print readably.
    static std::string get(const std::string& key) {
        return RegistryFile(RegistryFile::defaultPath()).value(key).value_or("(none)");
    }
    // The fake's class, registered by the fake itself.
    std::string registerFake() {
        // The module writes its own keys. Its class id is then read back from the ProgID's CLSID
        // key.
        EXPECT_EQ(loader_.registerModule(kFakeModule), S_OK) << loader_.errorText();
        return get(kProgId + "\\CLSID");
    }
    // A copy of the fake module that nothing has loaded yet.
    fs::path copyOfFake(const std::string& name) {
        // copy_file refuses an existing target, so each name is copied once per test.
        const fs::path copy = dir_ / name;
        fs::copy_file(kFakeModule, copy);
        return copy;
    }

    // Member order matters: dir_ exists before config_ points XDG_CONFIG_HOME at it, and both come
    // before loader_. The registry file is therefore made under the temporary folder, as the
    // cases' config / registry.xml path shows.
    test::TempDir dir_;
    test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().string()};
    InprocServer loader_;
};

TEST_F(InprocServerTest, ARegisteredModuleMakesObjectsByProgIdUntilUnregistered) {
    const std::string clsid = registerFake();
    EXPECT_EQ(get("CLSID\\" + clsid + "\\InprocServer32"), kFakeModule);

    ComPtr<IDispatch> object;
    ASSERT_EQ(loader_.createInstance(kProgIdPDFReader, IID_IDispatch,
                                     reinterpret_cast<void**>(object.put())),
              S_OK)
        << loader_.errorText();
    EXPECT_EQ(loader_.errorText(), "");
    // The object is the module's: it answers its members.
    const char16_t* names[] = {u"join"};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // Arguments are passed last first, so args[2] holding "a" is the first argument and join gives
    // "a|b|c".
    Variant args[3], result;
    VariantSetText(&args[0], u"c");
    VariantSetText(&args[1], u"b");
    VariantSetText(&args[2], u"a");
    DISPPARAMS params{args, nullptr, 3, 0};
    ASSERT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(VariantText(&result), u"a|b|c");

    EXPECT_EQ(loader_.unregisterModule(kFakeModule), S_OK) << loader_.errorText();
    ComPtr<IDispatch> gone;
    EXPECT_EQ(loader_.createInstance(kProgIdPDFReader, IID_IDispatch,
                                     reinterpret_cast<void**>(gone.put())),
              REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(gone);
    EXPECT_NE(loader_.errorText().find(kProgId), std::string::npos) << loader_.errorText();
}

// Registered from inside dir_ through "lib/../lib", the record equals the copy's plain absolute
// path. Creation then works after the working folder has been restored.
TEST_F(InprocServerTest, AModuleRegisteredByARelativePathRecordsItsAbsolutePath) {
    fs::create_directory(dir_ / "lib");
    const fs::path copy = copyOfFake("lib/fake.so");
    {
        ScopedFolder inside(dir_.path());
        ASSERT_EQ(loader_.registerModule("lib/../lib/fake.so"), S_OK) << loader_.errorText();
    }
    const std::string clsid = get(kProgId + "\\CLSID");
    EXPECT_EQ(get("CLSID\\" + clsid + "\\InprocServer32"), copy.string());
    ComPtr<IUnknown> object;
    EXPECT_EQ(loader_.createInstance(kProgIdPDFReader, IID_IUnknown,
                                     reinterpret_cast<void**>(object.put())),
              S_OK)
        << loader_.errorText();
}

// Each loop rewrites the class's record to a relative path and runs in dir_. dlopen with
// RTLD_NOLOAD returns null only if the planted copy is not in the process, which proves it was
// never loaded.
TEST_F(InprocServerTest, ARelativeModulePathIsNeverLoaded) {
    const std::string clsid = registerFake();
    const fs::path planted = copyOfFake("planted.so");
    // Relative to the working folder, both would find the planted copy.
    for (const char* relative : {"planted.so", "./planted.so"}) {
        SCOPED_TRACE(relative);
        set("CLSID\\" + clsid + "\\InprocServer32", relative);
        ScopedFolder inside(dir_.path());
        ComPtr<IUnknown> object;
        EXPECT_EQ(loader_.createInstance(kProgIdPDFReader, IID_IUnknown,
                                         reinterpret_cast<void**>(object.put())),
                  REGDB_E_INVALIDVALUE);
        EXPECT_FALSE(object);
        EXPECT_NE(loader_.errorText().find(relative), std::string::npos) << loader_.errorText();
        EXPECT_EQ(dlopen(planted.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

// Each case starts from a removed registry file and a fresh registration of the fake. It then
// breaks exactly one link of the chain, from ProgID to class, module, entry points and class
// served. Its code and a part of the error text are checked.
TEST_F(InprocServerTest, EachFailureAnswersItsCodeAndSaysWhy) {
    const fs::path config = dir_ / "quillon";
    // A well-formed class identifier that the fake does not serve.
    const std::string other = "{0BADC0DE-0000-4000-8000-000000000000}";
    struct Case {
        const char* what;
        std::function<void(const std::string& fakeClass)> setUp;
        std::u16string progId;
        HRESULT expected;
        std::string said;
    };
    const Case cases[] = {
        {"unknown ProgID", [](const std::string&) {}, u"Quillon.Nothing", REGDB_E_CLASSNOTREG,
         "Quillon.Nothing"},
        {"a ProgID reaching into other keys",
         [](const std::string& fake) { set("Other\\Inner\\CLSID", fake); }, u"Other\\Inner",
         CO_E_CLASSSTRING, "not a ProgID"},
        {"a class that is no identifier",
         [](const std::string&) { set(kProgId + "\\CLSID", "{not-a-class}"); }, kProgIdPDFReader,
         REGDB_E_INVALIDVALUE, "{not-a-class}"},
        {"a class without a module", [&](const std::string&) { set(kProgId + "\\CLSID", other); },
         kProgIdPDFReader, REGDB_E_CLASSNOTREG, other},
        {"a module that is missing",
         [&](const std::string& fake) {
             set("CLSID\\" + fake + "\\InprocServer32", (dir_ / "gone.so").string());
         },
         kProgIdPDFReader, CO_E_DLLNOTFOUND, (dir_ / "gone.so").string() + ": "},
        {"a file that is no library",
         [&](const std::string& fake) {
             // A file dlopen cannot load, which must count as a missing module.
             test::writeFile(dir_ / "text.so", "not a library\n");
             set("CLSID\\" + fake + "\\InprocServer32", (dir_ / "text.so").string());
         },
         kProgIdPDFReader, CO_E_DLLNOTFOUND, (dir_ / "text.so").string() + ": "},
        {"a library without the entry points",
         [](const std::string& fake) { set("CLSID\\" + fake + "\\InprocServer32", kNotAModule); },
         kProgIdPDFReader, CO_E_ERRORINDLL, "DllGetClassObject"},
        {"a module that does not serve the class",
         [&](const std::string&) {
             set(kProgId + "\\CLSID", other);
             set("CLSID\\" + other + "\\InprocServer32", kFakeModule);
         },
         kProgIdPDFReader, static_cast<HRESULT>(0x80040111u), kFakeModule},
        {"a registry file that is no registry",
         [&](const std::string&) { test::writeFile(config / "registry.xml", "<html/>"); },
         kProgIdPDFReader, REGDB_E_READREGDB, (config / "registry.xml").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first keeps one case's damage, such as the last case's non-registry
        // text, from reaching the next.
        fs::remove(config / "registry.xml");
        c.setUp(registerFake());
        ComPtr<IUnknown> object;
        EXPECT_EQ(
            loader_.createInstance(c.progId, IID_IUnknown, reinterpret_cast<void**>(object.put())),
            c.expected);
        EXPECT_FALSE(object);
        EXPECT_NE(loader_.errorText().find(c.said), std::string::npos) << loader_.errorText();
    }
}

// A missing file and a library without entry points each give their own code and name what failed.
// Neither creates the registry file.
TEST_F(InprocServerTest, RegistrationOfWhatIsNoModuleFails) {
    EXPECT_EQ(loader_.registerModule((dir_ / "gone.so").string()), CO_E_DLLNOTFOUND);
    EXPECT_NE(loader_.errorText().find("gone.so"), std::string::npos) << loader_.errorText();
    EXPECT_EQ(loader_.unregisterModule(kNotAModule), CO_E_ERRORINDLL);
    EXPECT_NE(loader_.errorText().find("DllUnregisterServer"), std::string::npos)
        << loader_.errorText();
    EXPECT_FALSE(fs::exists(RegistryFile::defaultPath()));
}

}  // namespace
}  // namespace quillon
