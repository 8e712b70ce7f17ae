// The suites of the bridge read documents as a host does: after the engine's
// one start-up call, made once for the whole binary.

#include <gtest/gtest.h>

#include "document/poppler/EngineStartup.h"

namespace quillon {
namespace {

class EngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { startEngine(); }
};

[[maybe_unused]] const ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
}  // namespace quillon
