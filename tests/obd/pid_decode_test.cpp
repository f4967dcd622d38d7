/*
 * hex2 pads to two digits and uses capitals: 12 gives "0C".
 */
#include "lib/core/obd/pid_decode.h"

#include <gtest/gtest.h>

using namespace mer::obd;

TEST(PidDecode, Placeholder) { EXPECT_EQ(hex2(12), QStringLiteral("0C")); }
