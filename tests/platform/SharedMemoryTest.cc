// Shared memory a host hands over: its names reduced to one name in the
// shared-memory namespace, and a block of this user's read back as it was
// written; a name that is missing, empty or not a name maps nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/SharedMemory.h"

namespace quillon {
namespace {

TEST(SharedMemory, PlainNameKeepsTheLastPartOfTheName) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view name;
        const char* plain;
    };
    const Case cases[] = {
        {"Pictures", "/Pictures"},
        {"Local\\Pictures", "/Pictures"},
        {"Global\\a\\b", "/b"},
        {"a/b", "/b"},
        {"/dev/shm/x", "/x"},
        {"..\\..\\etc", "/etc"},
        {"a.b", "/a.b"},
        {"...", "/..."},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"x/", ""},
        {"x\\", ""},
        {"a/..", ""},
        {"Pic\0tures"sv, ""},
        {"\0/Pictures"sv, "/Pictures"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name));
        EXPECT_EQ(SharedMemoryView::plainName(k.name), k.plain);
    }
}

// A block of shared memory made for one test, unlinked at its end.
class Block {
  public:
    explicit Block(const std::string& bytes)
        : name_("/quillon-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial_)) {
        const int fd = shm_open(name_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd < 0) return;
        made_ = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
                write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
    }
    ~Block() { shm_unlink(name_.c_str()); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    bool made() const { return made_; }
    // Hands the block to another user; only the superuser may.
    bool giveTo(uid_t owner) const {
        const int fd = shm_open(name_.c_str(), O_RDWR, 0);
        if (fd < 0) return false;
        const bool given = fchown(fd, owner, static_cast<gid_t>(-1)) == 0;
        close(fd);
        return given;
    }
    // The name as a host would pass it.
    std::string hostName() const { return "Local\\" + name_.substr(1); }

  private:
    static inline int serial_ = 0;
    std::string name_;
    bool made_ = false;
};

TEST(SharedMemory, OpenMapsTheBlockAsWritten) {
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    Block block(bytes);
    ASSERT_TRUE(block.made());
    SharedMemoryView view;
    ASSERT_TRUE(view.open(block.hostName()));
    ASSERT_EQ(view.size(), bytes.size());
    EXPECT_EQ(std::memcmp(view.data(), bytes.data(), bytes.size()), 0);

    // Opening another block replaces the first; a failed open leaves nothing.
    Block other("other");
    ASSERT_TRUE(other.made());
    ASSERT_TRUE(view.open(other.hostName()));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(view.data()), view.size()), "other");
    EXPECT_FALSE(view.open("quillon-test-no-such-block"));
    EXPECT_EQ(view.data(), nullptr);
    EXPECT_EQ(view.size(), 0u);
}

TEST(SharedMemory, NamesThatMapNothing) {
    Block empty("");
    ASSERT_TRUE(empty.made());
    for (const std::string& name : {std::string("quillon-test-no-such-block"), std::string(""),
                                    std::string(".."), std::string("Local\\"), empty.hostName()}) {
        SCOPED_TRACE(name);
        SharedMemoryView view;
        EXPECT_FALSE(view.open(name));
        EXPECT_EQ(view.data(), nullptr);
        EXPECT_EQ(view.size(), 0u);
    }
}

TEST(SharedMemory, ABlockOfAnotherUserIsNotRead) {
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a block to another user";
    Block block("planted");
    ASSERT_TRUE(block.made());
    SharedMemoryView view;
    ASSERT_TRUE(view.open(block.hostName()));
    ASSERT_TRUE(block.giveTo(65534));
    EXPECT_FALSE(view.open(block.hostName()));
    EXPECT_EQ(view.data(), nullptr);
}

}  // namespace
}  // namespace quillon
