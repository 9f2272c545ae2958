#include "platform/SaveTemporaryNames.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Hidden beside the file, so that the rename stays within its folder's file system. The form is
// kept from version to version: a start must find what the saves of an earlier version left.
TEST(SaveTemporaryNames, TheTemplateIsAHiddenNameBesideTheFile) {
  EXPECT_EQ(SaveTemporaryTemplate("/home/user/ini/settings.ini"), "/home/user/ini/.settings.ini.XXXXXX");
  EXPECT_EQ(SaveTemporaryTemplate("settings.ini"), ".settings.ini.XXXXXX");
}

// Exactly what mkstemp can make from the file's own template is a save's temporary file.
TEST(SaveTemporaryNames, ANameIsRecognisedOnlyWhenMkstempCanHaveMadeItFromTheTemplate) {
  const std::string templateName = SaveTemporaryTemplate("settings.ini");
  const struct {
    const char* why;
    const char* name;
    bool recognised;
  } cases[] = {
      {"made from the template", ".settings.ini.Ab3x9Z", true},
      {"five unique characters", ".settings.ini.Ab3x9", false},
      {"seven unique characters", ".settings.ini.Ab3x9Zq", false},
      {"a character mkstemp never uses", ".settings.ini.Ab-x9Z", false},
      {"no leading dot", "settings.ini.Ab3x9Z", false},
      {"another file's", ".other.ini.Ab3x9Z", false},
      {"another file's of the same length", ".settings.bak.Ab3x9Z", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSaveTemporaryName(c.name, templateName), c.recognised) << c.why;
  }
}

}  // namespace
