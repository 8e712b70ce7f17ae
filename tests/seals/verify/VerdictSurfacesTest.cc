// What the verdicts add up to where a surface has room for less than a
// verdict: the exit status, the one flag per seal annotation a host's seal
// list and the window's marks take, and the JSON; with seals the document
// no longer holds and annotations listed as two seals among them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seals/verify/SealVerifier.h"

namespace quillon {
namespace {

SealVerdict verdict(int object, SealIntegrity state, int removedAfter = -1) {
    SealVerdict v;
    v.index = 0;
    v.page = 1;
    v.object = object;
    v.integrity.state = state;
    v.removedAfter = removedAfter;
    return v;
}

SealVerdict removedWarned(int object, int after) {
    SealVerdict v = verdict(object, SealIntegrity::kRemoved, after);
    SealFinding f;
    f.weight = SealFinding::Weight::kWarning;
    f.text = "seal #0 removed after revision " + std::to_string(after);
    v.integrity.findings.push_back(f);
    return v;
}

TEST(VerdictSurfacesTest, ExitStatusCountsEverySealAnyRevisionHeld) {
    const struct {
        const char* what;
        std::vector<SealVerdict> verdicts;
        int status;
    } cases[] = {
        {"no revision held a seal", {}, kVerdictNoSeals},
        {"the only seal removed, nothing it protected changed", {removedWarned(12, 3)}, 2},
        {"removed and what it protected changed", {verdict(12, SealIntegrity::kChanged, 3)}, 1},
        {"a removed seal beside an intact one",
         {verdict(9, SealIntegrity::kIntact), removedWarned(12, 3)},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(verdictStatus(c.verdicts), c.status);
    }
    EXPECT_FALSE(sealBroken(removedWarned(12, 3)));
    EXPECT_FALSE(sealHolds(removedWarned(12, 3)));
    EXPECT_STREQ(integrityWord(SealIntegrity::kRemoved), "removed");
    EXPECT_EQ(describeIntegrity(removedWarned(12, 3).integrity),
              "removed (warning: seal #0 removed after revision 3)");
}

TEST(VerdictSurfacesTest, OneFlagPerAnnotationHoldsOnlyWhenEveryEntryDoes) {
    // Seal 9 listed twice (its repeat changed), seal 10 intact, 11 checked
    // without the history, 12 removed (its number given to nothing now).
    std::vector<SealVerdict> verdicts = {
        verdict(9, SealIntegrity::kIntact), verdict(10, SealIntegrity::kIntact),
        verdict(9, SealIntegrity::kChanged), verdict(11, SealIntegrity::kHistoryUnavailable),
        removedWarned(12, 3)};
    const auto all = sealHoldsByObject(verdicts);
    EXPECT_FALSE(all.at(9));
    EXPECT_TRUE(all.at(10));
    EXPECT_FALSE(all.at(11));
    EXPECT_EQ(all.count(12), 0u);
    // The repeat first makes no difference.
    std::swap(verdicts[0], verdicts[2]);
    EXPECT_FALSE(sealHoldsByObject(verdicts).at(9));
    // The window leaves seals it could compare with no revision to their marks.
    const auto saved = sealHoldsByObject(verdicts, false);
    EXPECT_EQ(saved.count(11), 0u);
    EXPECT_TRUE(saved.at(10));
}

TEST(VerdictSurfacesTest, JsonNamesTheRevisionAfterWhichASealWasRemoved) {
    SealVerdict held = verdict(9, SealIntegrity::kIntact);
    SealVerdict gone = removedWarned(12, 3);
    gone.index = 1;
    gone.signature.signatureReasons.push_back("the seal is no longer in the document");
    const std::string json = verdictsJson({held, gone});
    EXPECT_EQ(json.rfind("{\"status\":2,", 0), 0u) << json;
    EXPECT_NE(json.find("{\"index\":1,\"page\":1,\"removedAfter\":3,"), std::string::npos) << json;
    EXPECT_EQ(json.find("removedAfter"), json.rfind("removedAfter")) << json;
    EXPECT_NE(json.find("\"state\":\"removed\""), std::string::npos) << json;
    EXPECT_EQ(describeSignature(gone.signature),
              "signature not checked (the seal is no longer in the document)");
    EXPECT_EQ(describeSignature(held.signature), "unsigned");
}

}  // namespace
}  // namespace quillon
