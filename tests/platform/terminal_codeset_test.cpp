// LocaleCodeset as a caller with a locale of its own sees it: the codeset of the locale asked for,
// and LC_CTYPE put back to the caller's own locale afterwards, not to "C" nor to the one the
// environment chooses. Locales of long names are made for the test under LOCPATH, as links to a
// compiled locale of the system.
#include "platform/terminal_codeset.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace zavtok {
namespace {

// The compiled locale directories a locale of the test may link to.
const char* const kCompiledLocales[] = {"/usr/lib/locale/C.utf8", "/usr/lib/locale/C.UTF-8"};

class TerminalCodesetTest : public ::testing::Test {
 protected:
  TerminalCodesetTest() {
    caller_locale_ = std::setlocale(LC_CTYPE, nullptr);
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }

  ~TerminalCodesetTest() override {
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved_[i]) {
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    std::setlocale(LC_CTYPE, caller_locale_.c_str());
    if (!locales_.empty()) std::filesystem::remove_all(locales_);
  }

  // The environment's locale is `locale` whatever else the environment held.
  static void EnvironmentChooses(const char* locale) {
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    setenv("LC_ALL", locale, 1);
  }

  // A locale named `name` under LOCPATH, the same as a compiled locale of the system; false where
  // the system has none to link to or the name is refused.
  bool MakeLocaleNamed(const std::string& name) {
    const char* compiled = nullptr;
    for (const char* path : kCompiledLocales) {
      if (access((std::string(path) + "/LC_CTYPE").c_str(), R_OK) == 0) compiled = path;
    }
    if (compiled == nullptr) return false;
    if (locales_.empty()) {
      std::string pattern =
          std::filesystem::temp_directory_path().string() + "/zavtok-locales-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) return false;
      locales_ = pattern;
      setenv("LOCPATH", locales_.c_str(), 1);
    }
    return symlink(compiled, (locales_ + "/" + name).c_str()) == 0;
  }

  static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
  std::string caller_locale_;
  std::vector<std::optional<std::string>> saved_;
  std::string locales_;
};

// What the caller set stays set, whichever locale was asked about and whether it exists.
TEST_F(TerminalCodesetTest, CallersOwnLocaleIsPutBack) {
  struct Case {
    const char* caller;   // the caller's LC_CTYPE
    const char* asked;    // the locale asked about, "" for the environment's
    const char* chooses;  // the environment's locale
    const char* codeset;  // the answer
  };
  const Case cases[] = {
      {"C.UTF-8", "C", "C.UTF-8", "ANSI_X3.4-1968"},
      {"C.UTF-8", "", "C", "ANSI_X3.4-1968"},
      {"C.UTF-8", "C.UTF-8", "C", "UTF-8"},
      {"C.UTF-8", "xx_NOWHERE.NO-SUCH-SET", "C", ""},
      {"C", "C.UTF-8", "C", "UTF-8"},
      {"C", "", "C.UTF-8", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("the caller's ") + c.caller + ", asked about \"" + c.asked +
                 "\", the environment's " + c.chooses);
    EnvironmentChooses(c.chooses);
    ASSERT_NE(std::setlocale(LC_CTYPE, c.caller), nullptr) << "no " << c.caller << " locale";
    char out[64];
    std::memset(out, '#', sizeof out);
    LocaleCodeset(c.asked, out, sizeof out);
    EXPECT_STREQ(out, c.codeset);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), c.caller);
  }
}

// A caller's locale of any name the C library takes, up to 255 bytes, is put back as it was,
// never the locale the environment chooses, which the caller did not set.
TEST_F(TerminalCodesetTest, CallersLocaleOfAnyNameIsNeverTheEnvironments) {
  EnvironmentChooses("C.UTF-8");
  for (size_t length : {1, 2, 100, 127, 128, 129, 200, 255}) {
    const std::string name(length, 'x');
    SCOPED_TRACE("a locale name of " + std::to_string(length) + " bytes");
    if (!MakeLocaleNamed(name)) GTEST_SKIP() << "no compiled locale to make a locale of";
    ASSERT_NE(std::setlocale(LC_CTYPE, name.c_str()), nullptr) << "the C library refused it";
    char out[64];
    LocaleCodeset("", out, sizeof out);
    EXPECT_STREQ(out, "UTF-8");
    const std::string after = std::setlocale(LC_CTYPE, nullptr);
    EXPECT_EQ(after, name);
    std::setlocale(LC_CTYPE, "C");
  }
}

}  // namespace
}  // namespace zavtok
