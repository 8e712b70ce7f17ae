#include <gtest/gtest.h>

#include "ui/pen/QtHandwriting.h"

namespace quillon {
namespace {

TEST(QtHandwritingTest, MadeWithoutOwner) {
    QtHandwriting pen(nullptr);
    EXPECT_TRUE(pen.RaycodePicture("", "").empty());
}

}  // namespace
}  // namespace quillon
