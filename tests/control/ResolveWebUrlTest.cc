// The document server's address resolved against the page that shows the
// control.

#include <gtest/gtest.h>

#include "control/ResolveWebUrl.h"

namespace quillon {
namespace {

TEST(ResolveWebUrl, RelativeAddressesAreTakenFromThePage) {
    const std::string page = "http://host:8089/a/b.htm";
    struct Case {
        std::optional<std::string> page;
        std::string value, want;
    } const cases[] = {
        {page, "y.jsp", "http://host:8089/a/y.jsp"},
        // "//" is the root of the page's server, not another server.
        {page, "//x/y.jsp", "http://host:8089/x/y.jsp"},
        // One slash is still relative to the page's folder.
        {page, "/y.jsp", "http://host:8089/a//y.jsp"},
        {page, "", "http://host:8089/a/"},
        {"http://host:8089/app/page.jsp", "Server.jsp", "http://host:8089/app/Server.jsp"},
        {"http://host:8089/app/page.jsp", "//app2/Server.jsp", "http://host:8089/app2/Server.jsp"},
        // Whole addresses stay, wherever the scheme is in them.
        {page, "https://other/s.jsp", "https://other/s.jsp"},
        {page, "x?next=http://other/", "x?next=http://other/"},
        {page, "HTTP://upper/s.jsp", "http://host:8089/a/HTTP://upper/s.jsp"},
        // Without a page, or with one that gives nothing to go by.
        {std::nullopt, "y.jsp", "y.jsp"},
        {std::nullopt, "//x/y.jsp", "//x/y.jsp"},
        {"page.htm", "y.jsp", "y.jsp"},
        {"nocolon/page.htm", "//x/y.jsp", "//x/y.jsp"},
        {"http://host", "//x/y.jsp", "//x/y.jsp"},
        {"http://host", "y.jsp", "http://y.jsp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.value_or("(no page)") + " + " + c.value);
        EXPECT_EQ(ResolveWebUrl(c.value, c.page), c.want);
    }
}

}  // namespace
}  // namespace quillon
