// Which actions can change what a sealed document's pages show: kinds known
// to leave them alone, scripts that only show a message; everything else can.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "seals/verify/ActionWeight.h"
#include "support/TestPdf.h"

namespace quillon {
namespace {

// Each script goes through ActionWeight::harmlessScript. The cases mark where the line falls:
// calls that only show a message or beep, with literal text, count as harmless. Any field access,
// concatenation, eval, declaration, form call, unterminated string or indexed call does not.
TEST(ActionWeightTest, OnlyMessagesAreHarmlessScripts) {
    const struct {
        const char* script;
        bool harmless;
    } cases[] = {
        {"", true},
        {"app.alert('Welcome');", true},
        {"app.alert({cMsg: \"Read on\", nIcon: 3, cTitle: 'Note'}); app.beep(0)", true},
        {"/* a note */ console.println('x') // and one more\n", true},
        {"this.getField('agree').value = 'Off';", false},
        {"app.alert(this.getField('a').value)", false},
        {"app.alert('a' + 'b')", false},
        {"app.alert(eval('1'))", false},
        {"var x = 1; app.alert('x')", false},
        {"this.resetForm()", false},
        {"app.alert('unterminated", false},
        {"app.alert['alert']('x')", false},
    };
    for (const auto& c : cases) {
        // Puts the script into any failure message, so the failing case can be told apart from the
        // others.
        SCOPED_TRACE(c.script);
        EXPECT_EQ(ActionWeight::harmlessScript(c.script), c.harmless);
    }
}

// Each action is written as the second object of a minimal file and judged by altersPages. Known
// navigation kinds and message-only scripts leave the pages alone. Unknown kinds and a dictionary
// without /S count as altering, and so does any step of a /Next chain that alters, whether /Next
// is one dictionary or an array.
TEST(ActionWeightTest, ActionsThatCanChangeWhatPagesShow) {
    const struct {
        const char* action;
        bool alters;
    } cases[] = {
        {"<< /S /GoTo /D [0 /Fit] >>", false},
        {"<< /S /URI /URI (http://127.0.0.1/) >>", false},
        {"<< /S /Named /N /NextPage >>", false},
        {"<< /S /JavaScript /JS (app.alert\\('hi'\\);) >>", false},
        {"<< /S /JavaScript /JS (this.getField\\('a'\\).value = 1;) >>", true},
        {"<< /S /SetOCGState /State [/OFF] >>", true},
        {"<< /S /ResetForm >>", true},
        {"<< /S /Hide /T (a) >>", true},
        {"<< /S /ImportData /F (x.fdf) >>", true},
        {"<< /S /SomethingNew >>", true},
        {"<< /D [0 /Fit] >>", true},
        {"<< /S /GoTo /D [0 /Fit] /Next << /S /ResetForm >> >>", true},
        {"<< /S /GoTo /D [0 /Fit] /Next [<< /S /URI /URI (x) >> << /S /Named /N /Print >>] >>",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        std::unique_ptr<XRef> xref =
            test::openXRef(test::makePdf({"<< /Type /Catalog >>", c.action}));
        // The catalog comes first and the action second, so the action is fetched as number 2.
        Object* action = xref->fetch(2);
        ASSERT_TRUE(action->isDict());
        XRef* from = xref.get();
        // The resolver lets altersPages follow indirect values, such as entries reached through
        // /Next, through the same xref. It captures the raw pointer, which stays valid because
        // xref outlives the call.
        EXPECT_EQ(ActionWeight::altersPages(action, [from](Object* v) { return v->fetch(from); }),
                  c.alters);
    }
}

}  // namespace
}  // namespace quillon
