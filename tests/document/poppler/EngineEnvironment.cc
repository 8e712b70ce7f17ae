// The suites of the engine read documents as a host does: after the engine's
// one start-up call, made once for the whole binary, and with the engine it
// answers (the documents the test support opens get it).

#include <gtest/gtest.h>

#include "document/poppler/EngineStartup.h"
#include "support/PdfDocFile.h"

namespace quillon {
namespace {

class EngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { test::suiteEngine() = startEngine(); }
};

[[maybe_unused]] const ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
}  // namespace quillon
