#include "platform/command_line_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLine, SplitsAsTheSystemDoesButNeverKeepsAQuote) {
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {"morvex.exe", {"morvex.exe"}},
      {R"("C:\Program Files\morvex\morvex.exe" -h)", {R"(C:\Program Files\morvex\morvex.exe)", "-h"}},
      {"morvex  -R\t-SK  ", {"morvex", "-R", "-SK"}},
      {R"(morvex -F "C:\Quake 2\baseq2\textures\my base" -PAL q2.act)",
       {"morvex", "-F", R"(C:\Quake 2\baseq2\textures\my base)", "-PAL", "q2.act"}},
      // The folder's closing backslash ends it, and the arguments after it stay arguments.
      {R"(morvex -F "C:\Quake 2\baseq2\textures\my base\" -PAL q2.act -SubFolders)",
       {"morvex", "-F", R"(C:\Quake 2\baseq2\textures\my base\)", "-PAL", "q2.act", "-SubFolders"}},
      {R"(morvex -PAL q2.act -F "C:\Quake 2\baseq2\textures\my base\")",
       {"morvex", "-PAL", "q2.act", "-F", R"(C:\Quake 2\baseq2\textures\my base\)"}},
      // Doubled before a quote, backslashes are halved as usual.
      {R"(morvex -F "C:\my base\\" -R)", {"morvex", "-F", R"(C:\my base\)", "-R"}},
      {R"(morvex C:\a\\b\)", {"morvex", R"(C:\a\\b\)"}},
      {R"(morvex a"b c"d)", {"morvex", "ab cd"}},
      {R"(morvex "a""b")", {"morvex", "ab"}},
      // An empty quoted argument is an argument, which ends the parse.
      {R"(morvex -R "" -SK)", {"morvex", "-R", "", "-SK"}},
      {R"(morvex " -R ")", {"morvex", " -R "}},
      {R"(morvex "unclosed \" -x)", {"morvex", R"(unclosed \)", "-x"}},
      {"morvex \"d\xC3\xBC \xE6\x9C\xA8\"", {"morvex", "d\xC3\xBC \xE6\x9C\xA8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.words);
  }
}

}  // namespace
}  // namespace morvex
