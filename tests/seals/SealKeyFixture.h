#pragma once
// The base of the suites that place and read seals: a seal object on a
// recording viewer, working with a real key of two seals ("Official" and
// "Contract", PIN kSealPin) in the test's own settings, data and runtime
// folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/TSignature.h"
#include "support/RecordingViewer.h"
#include "support/TestSupport.h"

namespace quillon::test {

inline constexpr const char* kSealPin = "246810";

class SealKeyTest : public ::testing::Test {
  protected:
    SealKeyTest()
        : config_("XDG_CONFIG_HOME", (temp_ / "config").string()),
          data_("XDG_DATA_HOME", (temp_ / "data").string()),
          runtime_("XDG_RUNTIME_DIR", (temp_ / "run").string()) {
        std::filesystem::create_directories(temp_ / "run");
        std::filesystem::permissions(temp_ / "run", std::filesystem::perms::owner_all);
        makeTestKey(temp_ / "key", kSealPin, {"Official", "Contract"});
        ResAddRef();
        seals_ = std::make_unique<TSignature>(&viewer_, nullptr);
        seals_->SetSignatureFileName(Utf8ToWide((temp_ / "key").string()));
        std::vector<KeySealEntry> list;
        EXPECT_EQ(seals_->ListKeySeals(list, 0), 0);
    }
    ~SealKeyTest() override {
        seals_.reset();
        ResRelease();
    }

    TempDir temp_;
    ScopedEnv config_, data_, runtime_;
    RecordingViewer viewer_;
    std::unique_ptr<TSignature> seals_;
};

}  // namespace quillon::test
