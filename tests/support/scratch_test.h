// SPDX-License-Identifier: MIT
// The fixture of the tests that work in files: each test in a scratch
// directory of its own, named after the test. `Test` is GoogleTest's base,
// or a table's (TestWithParam).
#ifndef PCMZ_TESTS_SUPPORT_SCRATCH_TEST_H
#define PCMZ_TESTS_SUPPORT_SCRATCH_TEST_H

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

template <class Test = ::testing::Test> class ScratchTest : public Test {
protected:
    ScratchDirectory dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

#endif
