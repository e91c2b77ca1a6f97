// The seam through which the programs' Japanese texts are shown in another language.
#include "platform/Translation.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrix {
namespace {

// Puts the Japanese texts back when a test ends.
struct JapaneseAgain {
  ~JapaneseAgain() { InstallTranslation({"ja", nullptr}); }
};

TEST(Translation, JapaneseUnlessATranslationIsInstalled) {
  const JapaneseAgain restore;
  EXPECT_EQ(InterfaceLanguage(), "ja");
  EXPECT_EQ(Translated("Kolvasko", "エラー"), "エラー");

  int lookups = 0;
  InstallTranslation({"en", [&](const char* context, const std::string& source) {
                        ++lookups;
                        if (std::string(context) != "Kolvasko") return std::string();
                        return source == "エラー" ? std::string("Error") : std::string();
                      }});
  EXPECT_EQ(InterfaceLanguage(), "en");
  const std::string& error = Translated("Kolvasko", "エラー");
  EXPECT_EQ(error, "Error");
  // A text the translator has no translation for, or another program's, stays Japanese.
  EXPECT_EQ(Translated("Kolvasko", "通信できません"), "通信できません");
  EXPECT_EQ(Translated("romburn", "エラー"), "エラー");
  // A text is looked up once; the reference handed out stays the same text.
  EXPECT_EQ(&Translated("Kolvasko", "エラー"), &error);
  EXPECT_EQ(lookups, 3);

  InstallTranslation({"ja", nullptr});
  EXPECT_EQ(Translated("Kolvasko", "エラー"), "エラー");
}

}  // namespace
}  // namespace wendrix
