// Included ahead of every unit test built for Node. WebAssembly has no fork,
// so GoogleTest has no death tests there: they are reported as unsupported
// by GoogleTest's own fallback and not run, while the rest of the test runs.
#ifndef NODE_DEATH_TESTS_H
#define NODE_DEATH_TESTS_H

#include <gtest/gtest.h>

#if !GTEST_HAS_DEATH_TEST
#undef EXPECT_DEATH
#undef ASSERT_DEATH
#undef EXPECT_EXIT
#undef ASSERT_EXIT
#define EXPECT_DEATH(statement, regex) EXPECT_DEATH_IF_SUPPORTED(statement, regex)
#define ASSERT_DEATH(statement, regex) ASSERT_DEATH_IF_SUPPORTED(statement, regex)
#define EXPECT_EXIT(statement, predicate, regex) EXPECT_DEATH_IF_SUPPORTED(statement, regex)
#define ASSERT_EXIT(statement, predicate, regex) ASSERT_DEATH_IF_SUPPORTED(statement, regex)
#endif

#endif
