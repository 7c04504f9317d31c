/*
 * Both shared flags must read zero before anything sets them.
 */
#include <gtest/gtest.h>

#include "scan/shared_values.h"

TEST(SharedValues, StartCleared)
{
    EXPECT_EQ(arvento::StopRequested, 0);
    EXPECT_EQ(arvento::SetChanged, 0);
}
