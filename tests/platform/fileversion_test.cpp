/*
 * Checks the product version text and the build-time text made from the compiler's date and time.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/fileversion.h"

namespace velmo::platform {
namespace {

TEST(OwnProductVersion, IsTheBuildsProductVersion) {
  std::string v;
  ASSERT_TRUE(OwnProductVersion(&v));
  // The version is a literal, so it must change together with the build's product version.
  EXPECT_EQ(v, "2.10.2.0");
}

TEST(BuildTimeText, SingleBlanksBetweenFields) {
  struct Case {
    const char* date;
    const char* time;
    const char* text;
  } cases[] = {
      {"Dec  2 2026", "18:41:02", "Dec 2 2026 18:41:02"},  // day padded by __DATE__
      {"Nov 30 2026", "07:05:00", "Nov 30 2026 07:05:00"},
      {"Jan  1 2027", "00:00:00", "Jan 1 2027 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildTimeText(c.date, c.time), c.text) << c.date;
}

TEST(BuildTimeText, CompilerTextsGiveTheDocumentedShape) {
  std::string text = BuildTimeText(__DATE__, __TIME__);
  // The pattern allows no padded day. Only a build on days 1 to 9 exercises the padding here.
  EXPECT_TRUE(std::regex_match(text, std::regex("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << text;
}

}  // namespace
}  // namespace velmo::platform
