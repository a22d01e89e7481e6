/*
 * Checks the HTML page that shows a set of WAL textures, and the small functions that put flag
 * bits and text into it. Tests build WAL files byte by byte in a MemoryFileSystem, describe them
 * in a list of entries, and search the string that BuildPreviewPage returns for exact fragments.
 * CardText and RefusedText narrow that search to one card or to the list of failures. PagePictures
 * decodes the images embedded in the page, so that pixels can be compared with the palette. A
 * card's number is the index of its entry in the list, so the order of entries matters throughout.
 */
#include "preview/preview_page.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "color/palette.h"
#include "support/image_library.h"
#include "support/memory_file_system.h"
#include "wal/mip_levels.h"
#include "wal/wal_reader.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;

// Colours unlike each other, 255 included, so that a wrong index shows.
Palette TestPalette() {
  // Colours are 0xAARRGGBB. Index 2 gives red 2, green 253 and blue 14, so 0xFF02FD0E; index 255
  // gives 0xFFFF00F9. Red equals the index, which makes the colours differ from one another.
  Palette palette;
  for (std::uint32_t i = 0; i < 256; ++i)
    palette.colors.push_back(0xFF000000 | (i << 16) | ((255 - i) << 8) | (i * 7 % 256));
  return palette;
}

// The header values WalBytes writes, filled in by position in the tests: name, next frame, flags,
// contents, value. Both names may have 32 bytes at most.
struct Header {
  std::string name;
  std::string nextFrame;
  std::uint32_t flags = 0;
  std::uint32_t contents = 0;
  std::int32_t value = 0;
};

// A WAL from bytes, 16 x 16 unless asked otherwise; level 0 of a 16 x 16 one
// holds every index once, 255 included.
std::vector<std::uint8_t> WalBytes(const Header& header, std::uint8_t seed, std::uint32_t width = 16,
                                   std::uint32_t height = 16) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  // Writes a name as a field of 32 bytes, filled up with zeros. A longer text would make the
  // unsigned subtraction wrap and the padding string throw.
  const auto name = [&](const std::string& text) {
    out.WriteText(text);
    out.WriteText(std::string(32 - text.size(), '\0'));
  };
  name(header.name);
  out.WriteU32(width);
  out.WriteU32(height);
  // Each level starts where the one before it ends. For 16 x 16 the levels take 256, 64 and 16
  // bytes and so on, so level 1 starts 256 and level 2 starts 320 bytes after the header.
  std::uint32_t offset = wal_layout::kHeaderSize;
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    out.WriteU32(offset);
    offset += (width >> level) * (height >> level);
  }
  name(header.nextFrame);
  out.WriteU32(header.flags);
  out.WriteU32(header.contents);
  // A negative value keeps its bit pattern, so -5 is stored as 0xFFFFFFFB.
  out.WriteU32(static_cast<std::uint32_t>(header.value));
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    for (std::uint32_t i = 0; i < (width >> level) * (height >> level); ++i) {
      // 13 is odd and so shares no factor with 256, which is why 256 steps in a row reach every
      // index once. The level shifts the pattern by 50 and the seed by its own amount, so that
      // levels and textures swapped by mistake would show: level 1 with seed 0 holds 76 at
      // position 2.
      bytes.push_back(static_cast<std::uint8_t>(i * 13 + level * 50 + seed));
    }
  }
  return bytes;
}

// Collects six bits a character and gives out a byte as soon as eight are there. For "TWFu", T is
// 19 and W is 22: after both, bits is 1238 and count 12, so count drops to 4 and 1238 >> 4 gives
// 77, the letter M. Old bits run out at the top of the unsigned value and the cast drops the rest.
// The text may hold only characters of the alphabet, as no other is detected.
std::vector<std::uint8_t> FromBase64(std::string_view text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    // Padding ends the data; the bits still waiting do not make a byte and are dropped.
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return bytes;
}

// A decoded image, four bytes a pixel in the order red, green, blue, alpha. Width and height stay
// 0 when decoding failed.
struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgba;  // top row first
};

// The pictures of the page in order, each decoded by the image library; the
// first is the checkerboard, then one for each card.
std::vector<Picture> PagePictures(const std::string& page) {
  const ImageLibrary library;
  constexpr std::string_view kStart = "url(data:image/png;base64,";
  std::vector<Picture> pictures;
  for (std::size_t at = page.find(kStart); at != std::string::npos; at = page.find(kStart, at + 1)) {
    const std::size_t from = at + kStart.size();
    // The data ends at the closing bracket of the CSS url.
    std::vector<std::uint8_t> png = FromBase64(std::string_view(page).substr(from, page.find(')', from) - from));
    // FreeImage reads from this buffer without copying it, so png has to outlive the memory
    // stream.
    FIMEMORY* memory = FreeImage_OpenMemory(png.data(), static_cast<DWORD>(png.size()));
    // Ignoring the gamma stored in a file keeps the colours as written, which an exact comparison
    // needs.
    FIBITMAP* loaded = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_IGNOREGAMMA);
    FreeImage_CloseMemory(memory);
    Picture picture;
    if (loaded != nullptr) {
      // The conversion returns a new bitmap, so both this one and the loaded one have to be
      // unloaded.
      FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
      FreeImage_Unload(loaded);
      picture.width = FreeImage_GetWidth(bitmap);
      picture.height = FreeImage_GetHeight(bitmap);
      for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
          RGBQUAD pixel{};
          // FreeImage counts rows from the bottom: with a height of 24, the top row of the picture
          // is its row 23.
          FreeImage_GetPixelColor(bitmap, x, picture.height - 1 - y, &pixel);
          picture.rgba.insert(picture.rgba.end(), {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue, pixel.rgbReserved});
        }
      }
      FreeImage_Unload(bitmap);
    }
    // Added even when decoding failed, so that the position still tells which card a picture
    // belongs to.
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// The card whose id is cN, from its <details> to its end.
std::string CardText(const std::string& page, int card) {
  // The closing quote belongs to the search, so that card 1 does not match c10. The id stands
  // inside the tag, hence the step back to where the tag opens. An absent card gives an empty
  // string, in which later searches find nothing.
  const std::size_t at = page.find("id=\"c" + std::to_string(card) + "\"");
  if (at == std::string::npos) return {};
  const std::size_t start = page.rfind("<details", at);
  return page.substr(start, page.find("</details>", at) - start);
}

// The list of entries not converted, at the top of the page.
std::string RefusedText(const std::string& page) {
  // Empty when the page has no such section; otherwise everything up to its closing tag.
  const std::size_t start = page.find("<section class=\"refused\">");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</section>", start) - start);
}

// What a page is built from. The position in entries gives the card its number, and entries
// without a texture use up a number too.
struct Fixture {
  MemoryFileSystem files;
  Palette palette = TestPalette();
  std::vector<PreviewEntry> entries;
};

// An animation of two frames, a refused image, a texture that could not be
// written, and one with a name to escape; in list order.
void AnimatedSet(Fixture& f) {
  // Bits with and without a name are mixed in both fields. The two lava textures name each other
  // as next frame, while the third names one that is not in the set.
  f.files.AddFile("tex/e1u1/+0lava.wal",
                  WalBytes({"e1u1/+0lava", "e1u1/+1lava", 0x1 | 0x8 | 0x400, 0x8 | 0x20000000 | 0x40000000, 300}, 0));
  f.files.AddFile("tex/e1u1/+1lava.wal", WalBytes({"e1u1/+1lava", "e1u1/+0lava", 0, 0, -5}, 1));
  f.files.AddFile("tex/e1u1/a<b>&c.wal", WalBytes({"e1u1/a<b>&c", "e1u1/gone", 0x200, 0x1, 0}, 2));
  // Image path, texture path, and the reason for a failure if there was one. The texture of
  // locked.png is named but never added to the files, so cards exist for entries 0, 1 and 4 only.
  f.entries = {
      {"tex/e1u1/+0lava.png", "tex/e1u1/+0lava.wal", ""},
      {"tex/e1u1/+1lava.tga", "tex/e1u1/+1lava.wal", ""},
      {"tex/e1u1/tiny.png", "", "image too small!"},
      {"tex/e1u1/locked.png", "tex/e1u1/locked.wal", "unable to write!"},
      {"tex/e1u1/a<b>&c.png", "tex/e1u1/a<b>&c.wal", ""},
  };
}

TEST(BuildPreviewPage, ShowsEveryTextureInListOrderWithItsHeader) {
  Fixture f;
  AnimatedSet(f);
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);

  EXPECT_NE(page.find("<h1>3 of 5 entries with a texture</h1>"), std::string::npos);
  // Each card has to stand further down the page than the one before, which is what list order
  // means here.
  std::size_t previous = 0;
  for (int card : {0, 1, 4}) {
    SCOPED_TRACE(card);
    const std::size_t at = page.find("id=\"c" + std::to_string(card) + "\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, previous);
    previous = at;
  }
  const std::string lava0 = CardText(page, 0);
  // What the closed card shows, then what it holds.
  const std::size_t opened = lava0.find("</summary>");
  ASSERT_NE(opened, std::string::npos);
  // A missing text fails these checks too, because find then returns the largest possible value.
  EXPECT_LT(lava0.find("<span class=\"name\">e1u1/+0lava</span>"), opened);
  EXPECT_LT(lava0.find("<span>16 \u00d7 16</span>"), opened);
  EXPECT_LT(lava0.find("flags: LIGHT WARP 0x400"), opened);
  EXPECT_LT(lava0.find("contents: LAVA LADDER 0x40000000"), opened);
  EXPECT_GT(lava0.find("value: 300"), opened);
  // The link is found by the name in the texture's header, not by the file name, and leads to the
  // other card.
  EXPECT_NE(lava0.find("next frame: <a href=\"#c1\">e1u1/+1lava</a>"), std::string::npos);
  const std::string lava1 = CardText(page, 1);
  EXPECT_NE(lava1.find("flags: none</span><span>contents: none"), std::string::npos);
  EXPECT_NE(lava1.find("value: -5 \u00b7 next frame: <a href=\"#c0\">e1u1/+0lava</a>"), std::string::npos);
  const std::string escaped = CardText(page, 4);
  // The name comes from the header with its markup characters escaped.
  EXPECT_NE(escaped.find("<span class=\"name\">e1u1/a&lt;b&gt;&amp;c</span>"), std::string::npos);
  EXPECT_NE(escaped.find("flags: SKIP</span><span>contents: SOLID"), std::string::npos);
  // A next frame that no texture of the set has is named without a link.
  EXPECT_NE(escaped.find("next frame: e1u1/gone (not among these textures)"), std::string::npos);
  // The refused and the unwritten entries, with the reason the run printed, above the textures.
  const std::string refused = RefusedText(page);
  // Entries 2 and 3, listed under their image paths because neither has a texture to name.
  EXPECT_NE(refused.find("<h2>2 entries not converted</h2>"), std::string::npos);
  EXPECT_NE(refused.find("tex/e1u1/tiny.png</span>: <span class=\"none\">image too small!</span>"), std::string::npos);
  EXPECT_NE(refused.find("tex/e1u1/locked.png</span>: <span class=\"none\">unable to write!</span>"),
            std::string::npos);
  EXPECT_LT(page.find("<section class=\"refused\">"), page.find("<section class=\"folder\""));
  // Nothing to fetch: no script, no link or picture from outside the page.
  for (const char* outside : {"<script", "http:", "https:", "src=", "@import", "<link"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(BuildPreviewPage, IndexesTheFoldersAndGroupsTheirTexturesUnderThem) {
  Fixture f;
  f.files.AddFile("base/a/one.wal", WalBytes({"a/one", "", 0, 0, 0}, 0));
  f.files.AddFile("base/a/two.wal", WalBytes({"a/two", "", 0, 0, 0}, 1));
  f.files.AddFile("base/b/three.wal", WalBytes({"b/three", "", 0, 0, 0}, 2));
  // A texture left in place after a failed write has its card and its line.
  f.files.AddFile("base/b/kept.wal", WalBytes({"b/kept", "", 0, 0, 0}, 3));
  // Entry 2 has no texture, so base/b/ counts two and its cards are 3 and 4. Entry 4 has both a
  // reason and a readable texture.
  f.entries = {
      {"base/a/one.png", "base/a/one.wal", ""},
      {"base/a/two.png", "base/a/two.wal", ""},
      {"base/b/small.png", "", "image too small!"},
      {"base/b/three.png", "base/b/three.wal", ""},
      {"base/b/kept.png", "base/b/kept.wal", "unable to write!"},
  };
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);
  // The whole list is matched as one string, which fixes the order of the folders, their anchors
  // and their counts at once.
  EXPECT_NE(page.find("<h2>2 folders</h2>\n<ul>\n"
                      "<li><a href=\"#f0\">base/a/</a> \u00b7 2 textures</li>\n"
                      "<li><a href=\"#f1\">base/b/</a> \u00b7 2 textures</li>\n</ul>"),
            std::string::npos);
  const std::size_t a = page.find("<section class=\"folder\" id=\"f0\">\n<h2>base/a/ \u00b7 2 textures</h2>");
  const std::size_t b = page.find("<section class=\"folder\" id=\"f1\">\n<h2>base/b/ \u00b7 2 textures</h2>");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  for (const auto& [card, section] : {std::pair{0, a}, {1, a}, {3, b}, {4, b}}) {
    const std::size_t at = page.find("id=\"c" + std::to_string(card) + "\"");
    EXPECT_GT(at, section) << card;
    // Cards of the first folder must also end before the second begins; standing after the first
    // heading alone would not show that.
    EXPECT_TRUE(section == b || at < b) << card;
  }
  // The line in the list of failures links to the card, and the card repeats the reason, so a
  // reader who arrives at either sees both.
  EXPECT_NE(RefusedText(page).find("base/b/kept.png</span>: <span class=\"none\">unable to write!</span> \u00b7 "
                                   "<a href=\"#c4\">the texture left in place</a>"),
            std::string::npos);
  EXPECT_NE(CardText(page, 4).find("<p class=\"none\">unable to write!</p>"), std::string::npos);
}

TEST(BuildPreviewPage, GivesTheSizeOfThePictureWhereTheTextureHasAnother) {
  Fixture f;
  f.files.AddFile("t/big.wal", WalBytes({"big", "", 0, 0, 0}, 0));
  f.files.AddFile("t/wide.wal", WalBytes({"wide", "", 0, 0, 0}, 0, 32, 16));
  f.files.AddFile("t/same.wal", WalBytes({"same", "", 0, 0, 0}, 0));
  // The two numbers at the end are the size of the source picture. The last entry leaves them out
  // and shares its texture with the third.
  f.entries = {{"t/big.png", "t/big.wal", "", 64, 64},
               {"t/wide.png", "t/wide.wal", "", 128, 32},
               {"t/same.png", "t/same.wal", "", 16, 16},
               {"t/gone.png", "t/same.wal", ""}};
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);
  EXPECT_NE(CardText(page, 0).find("<span>16 \u00d7 16, from a 64 \u00d7 64 picture</span>"), std::string::npos);
  // Sizes are compared side by side and not by area or by one side: the texture is 32 x 16, the
  // picture 128 x 32.
  EXPECT_NE(CardText(page, 1).find("<span>32 \u00d7 16, from a 128 \u00d7 32 picture</span>"), std::string::npos);
  EXPECT_NE(CardText(page, 2).find("<span>16 \u00d7 16</span>"), std::string::npos);
  // The picture of t/same.png has the size of its texture, so the note would only repeat it and is
  // left out.
  EXPECT_EQ(page.find("16 \u00d7 16 picture"), std::string::npos);
}

// The sprite of a card: the levels drawn, the first at the top left, the others
// side by side below it.
struct Region {
  // A mip level and the pixel of the sprite where its top left corner lies.
  unsigned level, x, y;
};

TEST(BuildPreviewPage, PicturesArePaletteColoursOfTheLevelsWithIndex255Transparent) {
  Fixture f;
  AnimatedSet(f);
  // Level 0 of 8192 x 16 is too large to draw: the others are, level 1 first.
  f.files.AddFile("tex/e1u1/long.wal", WalBytes({"e1u1/long", "", 0, 0, 0}, 3, 8192, 16));
  f.entries.push_back({"tex/e1u1/long.png", "tex/e1u1/long.wal", ""});
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);
  const std::vector<Picture> pictures = PagePictures(page);
  // The checkerboard, then cards 0, 1, 4 and 5; the two entries that failed have no picture.
  ASSERT_EQ(pictures.size(), 1u + 4);
  // Level 0 fills 16 x 16. Below it, in row 16, levels 1, 2 and 3 are 8, 4 and 2 wide and start at
  // 0, 8 and 12. The height is 16 + 8 = 24.
  const Region square[] = {{0, 0, 0}, {1, 0, 16}, {2, 8, 16}, {3, 12, 16}};
  // Without level 0, level 1 (4096 x 8) takes the top. Levels 2 and 3, 2048 and 1024 wide, follow
  // in row 8, which gives 4096 x 12 in all.
  const Region wide[] = {{1, 0, 0}, {2, 0, 8}, {3, 2048, 8}};
  const struct {
    const char* path;
    unsigned width, height;
    std::span<const Region> regions;
  } cards[] = {{"tex/e1u1/+0lava.wal", 16, 24, square},
               {"tex/e1u1/+1lava.wal", 16, 24, square},
               {"tex/e1u1/a<b>&c.wal", 16, 24, square},
               {"tex/e1u1/long.wal", 4096, 12, wide}};
  bool sawTransparent = false;
  for (std::size_t c = 0; c < std::size(cards); ++c) {
    WalContents wal;
    // The expected indices are read back from the stored file, so the comparison covers the path
    // from the WAL's bytes to the decoded pixel.
    ASSERT_EQ(ReadWal(f.files.Get(cards[c].path)->bytes, wal), WalReadResult::kRead);
    const Picture& picture = pictures[1 + c];
    // Fatal, because the offsets computed below would leave the pixel buffer if the size were
    // wrong.
    ASSERT_EQ(picture.width, cards[c].width) << cards[c].path;
    ASSERT_EQ(picture.height, cards[c].height) << cards[c].path;
    for (const Region& region : cards[c].regions) {
      SCOPED_TRACE(std::string(cards[c].path) + " level " + std::to_string(region.level));
      const unsigned width = wal.width >> region.level;
      for (std::size_t i = 0; i < wal.levels[region.level].size(); ++i) {
        const std::uint8_t index = wal.levels[region.level][i];
        const std::uint32_t color = f.palette.colors[index];
        // Index 2 must come out as 2, 253, 14, 255. The transparent index keeps its colour bytes
        // and only its alpha is 0, so the comparison also fails if the colour under it is lost.
        const std::array<std::uint8_t, 4> expected{
            static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(index == kTransparentIndex ? 0 : 255)};
        sawTransparent = sawTransparent || index == kTransparentIndex;
        // Turns a position within the level into a byte offset in the sprite. In level 2 of a
        // square texture, 4 wide and placed at 8, 16, position 5 is column 1 of row 1: (17 * 16 +
        // 9) * 4 = 1124.
        const std::size_t at = ((region.y + i / width) * picture.width + region.x + i % width) * 4;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), picture.rgba.begin() + static_cast<long>(at)))
            << "pixel " << i << ", index " << int{index};
      }
    }
  }
  // Guards the test itself: without one transparent pixel among the textures, the alpha check
  // would have shown nothing.
  EXPECT_TRUE(sawTransparent);
  EXPECT_NE(CardText(page, 5).find("level 0: 8192 \u00d7 16, not drawn (larger than 4096 pixels a side)"),
            std::string::npos);
  // Level 1 has half the width and height of level 0, and its label gives the factor by which it
  // is enlarged.
  EXPECT_NE(CardText(page, 5).find("level 1: 4096 \u00d7 8, shown \u00d72"), std::string::npos);
}

TEST(BuildPreviewPage, ListsAnEntryWhoseTextureIsNoWalByItsPath) {
  Fixture f;
  f.files.AddFile("tex/broken.wal", "not a texture");
  // Its header claims levels past the file's end.
  std::vector<std::uint8_t> cut = WalBytes({"cut", "", 0, 0, 0}, 0, 64, 64);
  // One byte short: the header and all offsets still look right, and only the last level runs past
  // the end.
  cut.resize(cut.size() - 1);
  f.files.AddFile("tex/cut.wal", cut);
  // Three ways to have no texture: bytes that are no WAL, a file that is not there, and one cut
  // short. None of the entries carries a reason, so the page has to find out by reading.
  f.entries = {{"tex/broken.png", "tex/broken.wal", ""},
               {"tex/gone.png", "tex/gone.wal", ""},
               {"tex/cut.png", "tex/cut.wal", ""}};
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);
  EXPECT_NE(page.find("<h1>0 of 3 entries with a texture</h1>"), std::string::npos);
  const std::string refused = RefusedText(page);
  for (const char* path : {"tex/broken.wal", "tex/gone.wal", "tex/cut.wal"}) {
    // These lines name the texture, whereas a failure reported by the run is listed under the
    // image path.
    EXPECT_NE(refused.find(std::string(path) + ": no texture that can be read"), std::string::npos) << path;
  }
  EXPECT_EQ(page.find("<details"), std::string::npos);
}

TEST(BuildPreviewPage, IsTheSameWithAnyNumberOfThreads) {
  Fixture f;
  AnimatedSet(f);
  // Enough cards for several batches, in folders the list reaches in turn.
  for (int i = 0; i < 300; ++i) {
    // Entry i goes to folder i % 3, so neighbours in the list belong to different folders and the
    // page has to gather them.
    const std::string stem = "set/f" + std::to_string(i % 3) + "/t" + std::to_string(i);
    // Widths of 16, 32 and 64 in turn make the cards unequal in work, so threads are likely to
    // finish out of order. The seed wraps at 256.
    f.files.AddFile(stem + ".wal", WalBytes({std::string("t").append(std::to_string(i)), "", 0, 0, i},
                                            static_cast<std::uint8_t>(i), 16u << (i % 3), 16));
    // Every fiftieth entry has a reason for failure but also its texture, so it still counts as
    // one with a texture.
    f.entries.push_back({stem + ".png", stem + ".wal", i % 50 == 0 ? "unable to write!" : ""});
  }
  const std::string one = BuildPreviewPage(f.files, f.entries, f.palette, 1);
  // Three of the five entries of AnimatedSet and all 300 added here.
  EXPECT_NE(one.find("<h1>303 of 305 entries with a texture</h1>"), std::string::npos);
  for (const unsigned threads : {2u, 5u}) {
    SCOPED_TRACE(threads);
    // Compared as whole strings with the page of a single thread, so any difference in order,
    // numbering or content fails.
    EXPECT_EQ(BuildPreviewPage(f.files, f.entries, f.palette, threads), one);
  }
}

TEST(WritePreviewPage, PutsThePageInPlaceOnlyWhole) {
  Fixture f;
  AnimatedSet(f);
  // An old page is in place from the start, so the first call already has to replace a file.
  f.files.AddFile("out/page.html", "old page");
  ASSERT_TRUE(WritePreviewPage(f.files, "out/page.html", f.entries, f.palette));
  const std::vector<std::uint8_t>& written = f.files.Get("out/page.html")->bytes;
  EXPECT_EQ(std::string(written.begin(), written.end()), BuildPreviewPage(f.files, f.entries, f.palette));

  // A write that stops part-way leaves the old page and no temporary file.
  const std::vector<std::string> before = f.files.Paths();
  f.files.writeBudget = 100;
  EXPECT_FALSE(WritePreviewPage(f.files, "out/page.html", f.entries, f.palette));
  // Comparing all paths shows both that the old page is still there and that nothing was added.
  EXPECT_EQ(f.files.Paths(), before);
  EXPECT_EQ(f.files.Get("out/page.html")->bytes, written);
}

TEST(SurfaceFlagNames, NamesEachBitAndShowsTheOthersInHex) {
  // Each value goes through both functions, since the same bit has a different name, or none, in
  // each. Names come in order from the lowest bit, bits without a name stand among them in hex,
  // and 0 gives "none". In 0x3FF all ten bits have a flag name, but only the lower seven have a
  // contents name, so 0x80, 0x100 and 0x200 follow as numbers. The last row holds the top bit,
  // which must not turn into a negative number.
  struct Case {
    std::uint32_t bits;
    const char* flags;
    const char* contents;
  } cases[] = {
      {0, "none", "none"},
      {0x1, "LIGHT", "SOLID"},
      {0x3FF, "LIGHT SLICK SKY WARP TRANS33 TRANS66 FLOWING NODRAW HINT SKIP",
       "SOLID WINDOW AUX LAVA SLIME WATER MIST 0x80 0x100 0x200"},
      {0x8000 | 0x20000000, "0x8000 0x20000000", "AREAPORTAL LADDER"},
      {0xFC0000, "0x40000 0x80000 0x100000 0x200000 0x400000 0x800000",
       "CURRENT_0 CURRENT_90 CURRENT_180 CURRENT_270 CURRENT_UP CURRENT_DOWN"},
      {0x1F030000, "0x10000 0x20000 0x1000000 ALPHATEST 0x4000000 0x8000000 0x10000000",
       "PLAYERCLIP MONSTERCLIP ORIGIN MONSTER DEADMONSTER DETAIL TRANSLUCENT"},
      {0x80000000, "0x80000000", "0x80000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(SurfaceFlagNames(c.bits), c.flags);
    EXPECT_EQ(ContentsNames(c.bits), c.contents);
  }
}

TEST(HtmlText, EscapesMarkupAndShowsWhatIsNoCharacterAsAReplacement) {
  // Bytes that form no valid UTF-8 are replaced one by one: the surrogate's three bytes give three
  // replacement characters, and a sequence cut after two gives two. A valid character that may not
  // be shown counts as one, so the two bytes of the C1 control give a single replacement. The last
  // row holds U+2029 and U+206A, which lie just outside the two ranges of bidirectional controls
  // and must pass unchanged.
  struct Case {
    const char* text;
    const char* html;
  } cases[] = {
      {"e1u1/floor", "e1u1/floor"},
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"x\xffy", "x\xef\xbf\xbdy"},
      {"\x01\x7f", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc2\x85", "\xef\xbf\xbd"},                              // C1 control
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong "/"
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},                  // cut short
      {"a\xe2\x80\xae"
       "b\xe2\x81\xa9",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"},                                         // bidirectional controls
      {"\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa"},  // beside them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlText(c.text), c.html);
  }
}

}  // namespace
}  // namespace morvex
