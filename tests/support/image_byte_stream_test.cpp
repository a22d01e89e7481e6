#include "support/image_byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace morvex {
namespace {

TEST(ImageByteStream, ReadsSeeksAndTellsAsAFileDoes) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  ImageByteStream stream{bytes};
  FreeImageIO io = ImageByteStreamIO();
  std::uint8_t out[8] = {};

  EXPECT_EQ(io.read_proc(out, 2, 2, &stream), 2u);  // items, not bytes
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(io.tell_proc(&stream), 4);
  // Three bytes left: one whole item of two, and the odd byte is consumed too;
  // what is left of the buffer is zeroed.
  std::fill(std::begin(out), std::end(out), 0xEE);
  EXPECT_EQ(io.read_proc(out, 2, 4, &stream), 1u);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(io.tell_proc(&stream), 7);
  EXPECT_EQ(io.read_proc(out, 1, 1, &stream), 0u);

  EXPECT_EQ(io.seek_proc(&stream, -3, SEEK_END), 0);
  EXPECT_EQ(io.read_proc(out, 1, 1, &stream), 1u);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(io.seek_proc(&stream, 1, SEEK_CUR), 0);
  EXPECT_EQ(io.tell_proc(&stream), 6);
  EXPECT_EQ(io.seek_proc(&stream, 100, SEEK_SET), 0) << "past the end, as a file allows";
  EXPECT_EQ(io.read_proc(out, 1, 1, &stream), 0u);
  EXPECT_EQ(io.seek_proc(&stream, -1, SEEK_SET), -1);
  EXPECT_EQ(io.seek_proc(&stream, -8, SEEK_END), -1);
  EXPECT_EQ(io.tell_proc(&stream), 100) << "a failed seek leaves the position";
  EXPECT_EQ(io.write_proc(out, 1, 1, &stream), 0u);
}

}  // namespace
}  // namespace morvex
