// The preview page over any bytes as the texture on disk: whatever the file
// holds, the page has its one card or its one line among the entries not
// converted, no markup of the file's own, and no empty picture.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "color/palette.h"
#include "preview/preview_page.h"
#include "support/memory_file_system.h"
#include "wal/wal_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  testing::MemoryFileSystem files;
  files.AddFile("t/a.wal", std::vector<std::uint8_t>(data, data + size));
  Palette palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette.colors.push_back(0xFF000000 | i * 0x010101);
  const std::vector<PreviewEntry> entries{{"t/a.png", "t/a.wal", ""}};
  const std::string page = BuildPreviewPage(files, entries, palette);
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++n;
    return n;
  };
  const std::size_t cards = count("<details");
  if (cards > 1 || count("</details>") != cards || count("<summary>") != cards || count("<script") != 0 ||
      count("<section class=\"refused\">") + cards != 1 || count("<li><span class=\"file\">") + cards != 1) {
    std::abort();
  }
  // No picture is empty; the texture's own names, shown as text, may hold anything.
  WalContents wal;
  const bool namesAsText =
      ReadWalHeader(std::span(data, size), wal) == WalReadResult::kRead &&
      (wal.name.find("base64,)") != std::string::npos || wal.nextFrame.find("base64,)") != std::string::npos);
  if ((!namesAsText && count("base64,)") != 0) || !page.ends_with("</html>\n")) std::abort();
  return 0;
}
