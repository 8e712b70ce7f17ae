/*
 * Checks a registry kept in an XML file. Keys and values written and saved are read back by a
 * fresh instance with lookups that ignore case, and the saved file gets mode 0600. Deleting a tree
 * removes a key with its subkeys but keeps the parent. Key paths with empty parts are refused. A
 * file that does not parse as a registry makes the instance not ok and is never written over, and
 * a missing file reads as an empty registry.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/com/Registry.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::TempDir;

TEST(RegistryFile, KeysAndValuesSurviveASaveAndCompareWithoutCase) {
    TempDir dir;
    const std::string path = (dir / "registry.xml").string();
    {
        RegistryFile reg(path);
        ASSERT_TRUE(reg.ok());
        EXPECT_TRUE(reg.setValue("CLSID\\{A}\\InprocServer32", "", "/lib/x.so"));
        EXPECT_TRUE(reg.setValue("CLSID\\{A}\\InprocServer32", "ThreadingModel", "Apartment"));
        EXPECT_TRUE(reg.createKey("CLSID\\{A}\\Control"));
        EXPECT_TRUE(reg.setValue("Quillon.PDFReader\\CLSID", "", "{A}"));
        ASSERT_TRUE(reg.save());
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    RegistryFile reg(path);
    ASSERT_TRUE(reg.ok());
    EXPECT_EQ(reg.value("clsid\\{a}\\inprocserver32"), "/lib/x.so");
    EXPECT_EQ(reg.value("CLSID\\{A}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(reg.hasKey("CLSID\\{A}\\Control"));
    // A key made by createKey alone has no default value, so value() answers an empty optional
    // rather than an empty string.
    EXPECT_FALSE(reg.value("CLSID\\{A}\\Control").has_value());
    // Subkeys come back in the order they were made, not sorted: InprocServer32 before Control.
    EXPECT_EQ(reg.subkeys("CLSID\\{A}"), (std::vector<std::string>{"InprocServer32", "Control"}));
    EXPECT_EQ(reg.value("Quillon.PDFReader\\CLSID"), "{A}");

    EXPECT_TRUE(reg.deleteTree("CLSID\\{A}"));
    EXPECT_FALSE(reg.hasKey("CLSID\\{A}\\InprocServer32"));
    EXPECT_TRUE(reg.hasKey("CLSID"));
    // A second deleteTree of the same key answers false, since nothing is left to delete.
    EXPECT_FALSE(reg.deleteTree("CLSID\\{A}"));
}

TEST(RegistryFile, RefusesKeyPathsWithEmptyParts) {
    TempDir dir;
    RegistryFile reg((dir / "r.xml").string());
    // Each path has an empty part: the whole path, a leading or trailing backslash, or two
    // backslashes in a row.
    for (const char* key : {"", "\\A", "A\\", "A\\\\B"}) {
        EXPECT_FALSE(reg.setValue(key, "", "v")) << key;
        EXPECT_FALSE(reg.hasKey(key)) << key;
    }
}

TEST(RegistryFile, AFileThatIsNoRegistryIsNeverSavedOver) {
    TempDir dir;
    const auto path = dir / "r.xml";
    // The cases are text that is no XML, a wrong root element, a key without a name, and a name
    // holding a backslash; after the failed save the file must still hold exactly the bytes
    // written.
    for (const std::string bytes : {"not xml at all", "<other/>", "<registry><key/></registry>",
                                    "<registry><key name='a\\b'/></registry>"}) {
        test::writeFile(path, bytes);
        RegistryFile reg(path.string());
        EXPECT_FALSE(reg.ok()) << bytes;
        EXPECT_FALSE(reg.hasKey("a"));
        reg.setValue("A", "", "v");
        EXPECT_FALSE(reg.save());
        EXPECT_EQ(test::readFile(path), bytes);
    }
}

TEST(RegistryFile, AMissingFileIsAnEmptyRegistry) {
    TempDir dir;
    // Neither the folder nor the file exists.
    RegistryFile reg((dir / "none" / "r.xml").string());
    EXPECT_TRUE(reg.ok());
    EXPECT_FALSE(reg.hasKey("CLSID"));
    reg.setValue("A", "", "v");
    // The folder is missing: nothing can be written, and that is said.
    EXPECT_FALSE(reg.save());
}

TEST(RegistryFile, DeepNestingInAFileIsRefused) {
    TempDir dir;
    std::string bytes = "<registry>";
    // Two hundred keys nested inside one another; only this depth is shown to be refused.
    for (int i = 0; i < 200; ++i) bytes += "<key name='k'>";
    for (int i = 0; i < 200; ++i) bytes += "</key>";
    bytes += "</registry>";
    test::writeFile(dir / "r.xml", bytes);
    RegistryFile reg((dir / "r.xml").string());
    EXPECT_FALSE(reg.ok());
}

}  // namespace
}  // namespace quillon
