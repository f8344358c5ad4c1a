/*
 * Checks that environment lookups ignore letter case, prefer the exact spelling when two names
 * differ only in case, and leave the caller's string alone when nothing matches. The fixture sets
 * the variables before each test and empties them afterwards, which counts as removing them.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace velmo::platform {
namespace {

class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetEnvironment("VELMO_ENV_MiXeD", "a=b c"));
#ifndef _WIN32  // names differing only in case are two variables on POSIX only
    ASSERT_TRUE(SetEnvironment("VELMO_ENV_TWIN", "upper"));
    ASSERT_TRUE(SetEnvironment("velmo_env_twin", "lower"));
#endif
  }
  void TearDown() override {
    // The twins are cleared on Windows too, where they were not set, so the results are ignored
    // here.
    for (const char* n : {"VELMO_ENV_MiXeD", "VELMO_ENV_TWIN", "velmo_env_twin"}) SetEnvironment(n, "");
  }
};

TEST_F(Environment, NamesMatchInAnyLetterCase) {
  struct Case {
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"VELMO_ENV_MiXeD", true, "a=b c"},
      {"VELMO_ENV_MIXED", true, "a=b c"},
      {"velmo_env_mixed", true, "a=b c"},
#ifndef _WIN32
      {"VELMO_ENV_TWIN", true, "upper"},  // the exact spelling wins
      {"velmo_env_twin", true, "lower"},
#endif
      {"VELMO_ENV_MIXE", false, ""},      // a prefix is not the name
      {"VELMO_ENV_MIXEDX", false, ""},
      {"VELMO_ENV_MIXED=a", false, ""},
      {"VELMO_ENV_NOT_SET_ANYWHERE", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // A failed lookup must not write to the output, and this marker tells "left alone" from
    // "cleared".
    std::string value = "untouched";
    EXPECT_EQ(GetEnvironment(c.name, &value), c.found) << c.name;
    EXPECT_EQ(value, c.found ? c.value : "untouched") << c.name;
  }
}

TEST_F(Environment, LongValuesComeWhole) {
  std::string longValue(5000, 'x');
  // The value is 5003 characters long; the distinct tail makes a cut or shifted copy fail the
  // comparison.
  longValue += "end";
  ASSERT_TRUE(SetEnvironment("VELMO_ENV_LONG", longValue));
  std::string value;
  EXPECT_TRUE(GetEnvironment("velmo_env_long", &value));
  EXPECT_EQ(value, longValue);
  SetEnvironment("VELMO_ENV_LONG", "");
  EXPECT_FALSE(GetEnvironment("VELMO_ENV_LONG", &value));
}

}  // namespace
}  // namespace velmo::platform
