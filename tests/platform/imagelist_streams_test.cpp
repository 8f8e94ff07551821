// The image lists' binary data in every layout a form file holds: decoded to the pictures
// that were put in, encoded back in the same layout, and refused in one line when cut off
// or corrupt.
#include "imagelist_streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "imagelist_stream_makers.h"
#include "vcl/imglist.h"

namespace {

namespace makers = imagelist_makers;
using imagelist_streams::Decode;
using imagelist_streams::EncodeLike;
using imagelist_streams::Layout;
using makers::Images;
using testing::HasSubstr;

// One column of 24-bit pictures, for instance, has 9 bytes of pixels in a 12-byte row.
constexpr int kW = 3;  // odd: a bitmap's rows are padded
constexpr int kH = 2;

// Opaque and fully transparent pixels only: what a bitmap with a mask can hold.
const Images kMasked = {
    {0xFFFF0000, 0xFFFF0000, 0x00FFFFFF, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},
    {0xFF00FF00, 0x00FFFFFF, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF0000FF},
    {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0x00FFFFFF, 0x00FFFFFF, 0xFF000000},
    {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203},
    {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000},
};
// Any alpha, as 32-bit pixels hold it.
const Images kAlpha = {
    {0xFF102030, 0x80405060, 0x00000000, 0x01FFFFFF, 0xFE000001, 0x7F7F7F7F},
    {0xFFFFFFFF, 0xFF000000, 0x80808080, 0x40404040, 0x20202020, 0x10101010},
};

// Overwrites bytes in place, so the length and all later offsets stay as they were. Replacement
// bytes that contain a zero must come as a std::string with an explicit length, since a plain
// literal would end at the first zero.
std::string Patched(std::string s, std::size_t at, std::string_view bytes) {
  s.replace(at, bytes.size(), bytes);
  return s;
}

// One layout with the pictures its data must decode to. Make builds the bytes when a test asks for
// them, not while the table is initialised, and Expected points to one of the constant picture
// sets above.
struct DecodeCase {
  const char* Name;
  std::function<std::string()> Make;
  Layout Kind;
  const Images* Expected;
};

// Lets GoogleTest print the case by name when it fails, in place of a dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.Name;
}

makers::CommonControlsOptions Options(int bits, bool mask, int columns = 4, bool topDown = false) {
  makers::CommonControlsOptions o;
  o.Bits = bits;
  o.Mask = mask;
  o.Columns = columns;
  o.TopDown = topDown;
  return o;
}

// The masked pictures go with every depth that has a mask, because a mask bit can only give back
// alpha 0 or 0xFF. The pictures with partial alpha go with the layouts that store four bytes a
// pixel. At 4 bits the masked set fits because it has 11 distinct colours, under the palette's
// limit of 16.
const DecodeCase kDecodeCases[] = {
    {"CommonControls32WithAlpha",
     [] { return makers::CommonControls(kW, kH, kAlpha, Options(32, false)); },
     Layout::CommonControls, &kAlpha},
    {"CommonControls32Masked",
     [] { return makers::CommonControls(kW, kH, kMasked, Options(32, true)); },
     Layout::CommonControls, &kMasked},
    {"CommonControls24Masked",
     [] { return makers::CommonControls(kW, kH, kMasked, Options(24, true)); },
     Layout::CommonControls, &kMasked},
    {"CommonControls8Masked",
     [] { return makers::CommonControls(kW, kH, kMasked, Options(8, true)); },
     Layout::CommonControls, &kMasked},
    {"CommonControls4Masked",
     [] { return makers::CommonControls(kW, kH, kMasked, Options(4, true)); },
     Layout::CommonControls, &kMasked},
    {"CommonControlsTopDown",
     [] { return makers::CommonControls(kW, kH, kMasked, Options(24, true, 4, true)); },
     Layout::CommonControls, &kMasked},
    {"CommonControlsOneColumnSpareCapacity",
     [] {
       auto o = Options(24, true, 1);
       // Five pictures in a single column of eight cells: the last three cells hold no picture and
       // must not be counted.
       o.Capacity = 8;
       return makers::CommonControls(kW, kH, kMasked, o);
     },
     Layout::CommonControls, &kMasked},
    {"Li", [] { return makers::Li(kW, kH, kAlpha); }, Layout::Pixels, &kAlpha},
    {"Lz", [] { return makers::Lz(kW, kH, kAlpha); }, Layout::Compressed, &kAlpha},
    {"Strip", [] { return EncodeLike("", kW, kH, kAlpha); }, Layout::Strip, &kAlpha},
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesThePicturesThatWerePutIn) {
  const DecodeCase& c = GetParam();
  const imagelist_streams::Pictures p = Decode(c.Make());
  EXPECT_EQ(p.Kind, c.Kind);
  EXPECT_EQ(p.Width, kW);
  EXPECT_EQ(p.Height, kH);
  EXPECT_EQ(p.Images, *c.Expected);
}

// A change is written in the file's own layout, with what its header said beside the
// pictures, and reads back as the changed pictures.
TEST_P(Decoding, EncodesAChangedListInTheSameLayout) {
  const DecodeCase& c = GetParam();
  const std::string original = c.Make();
  Images changed = *c.Expected;
  // Dropping the first picture and adding one at the end shifts every picture but keeps the count,
  // so a result that merely repeats the old pixels fails.
  changed.erase(changed.begin());
  // The new picture is opaque, so masked layouts can hold it. It brings one new colour while the
  // dropped one takes red away, so the masked set still has 11 colours.
  changed.push_back(std::vector<std::uint32_t>(kW * kH, 0xFF336699));
  const std::string encoded = EncodeLike(original, kW, kH, changed);
  const imagelist_streams::Pictures p = Decode(encoded);
  EXPECT_EQ(p.Kind, c.Kind);
  EXPECT_EQ(p.Images, changed);
  // The offsets below exist in this layout only.
  if (c.Kind == Layout::CommonControls) {
    // Grow step, background, overlays and the mask flag stay; the count is the new one.
    EXPECT_EQ(encoded.substr(8, 2), original.substr(8, 2));
    // Offset 14 holds the four bytes of the background colour.
    EXPECT_EQ(encoded.substr(14, 4), original.substr(14, 4));
    // Offset 20 holds the four overlay entries of two bytes each, up to the bitmap at 28.
    EXPECT_EQ(encoded.substr(20, 8), original.substr(20, 8));
    // Only bit 0 of the flags, the mask flag, is compared.
    EXPECT_EQ(encoded[18] & 1, original[18] & 1);
    // The low byte of the count is enough, as the cases hold two or five pictures.
    EXPECT_EQ(static_cast<unsigned char>(encoded[4]), changed.size());
  }
  // The same pictures encode to the same bytes every time.
  EXPECT_EQ(EncodeLike(encoded, kW, kH, changed), encoded);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, Decoding, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Two columns differ from the four that the other cases mostly use. Five pictures then need three
// rows, in a grid 6 pixels wide.
TEST(Decoding, KeepsAStreamsGridWhenItIsWrittenAgain) {
  const std::string original = makers::CommonControls(kW, kH, kMasked, Options(24, true, 2));
  const std::string encoded = EncodeLike(original, kW, kH, kMasked);
  EXPECT_EQ(Decode(encoded).Images, kMasked);
  // Bitmap width at offset 28 + 18: two pictures a row, as read.
  EXPECT_EQ(static_cast<unsigned char>(encoded[28 + 18]), 2 * kW);
  EXPECT_EQ(static_cast<unsigned char>(encoded[28 + 28]), 24);  // bits a pixel
}

// Only the pictures' own pixels say whether a 32-bit stream carries alpha: a spare cell of
// the grid with alpha left the pictures' zero alpha as read, and they came out invisible.
TEST(Decoding, AlphaInTheGridsSpareCellsDoesNotCount) {
  // The counted picture has alpha 0 in every pixel, which must be read as a stream without alpha:
  // the same colours come out with alpha 0xFF.
  const Images opaque = {std::vector<std::uint32_t>(kW * kH, 0xFF203040)};
  const Images invisible = {std::vector<std::uint32_t>(kW * kH, 0x00203040),
                            std::vector<std::uint32_t>(kW * kH, 0x80FFFFFF)};
  // Two pictures made, one counted: the second is a spare cell.
  const std::string data = Patched(makers::CommonControls(kW, kH, invisible, Options(32, false)), 4,
                                   std::string("\x01\0", 2));
  EXPECT_EQ(Decode(data).Images, opaque);
}

// An empty list encodes to an empty string even when the original data has a header that could
// have stated a count of 0.
TEST(Decoding, NoPicturesAreNoData) {
  EXPECT_EQ(EncodeLike(makers::Li(kW, kH, kAlpha), kW, kH, {}), "");
}

// Every cut of valid data, and data whose numbers do not fit, raise EReadError with one
// line; none crashes or reads outside the data.
TEST(Decoding, RefusesEveryCutOfEveryLayout) {
  for (const DecodeCase& c : kDecodeCases) {
    const std::string whole = c.Make();
    // Starts at the empty string and stops one byte short of the whole, so each input lacks at
    // least the last byte.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const std::string cut = whole.substr(0, n);
      try {
        // Only EReadError is caught below; an exception of another type leaves the loop and fails
        // the test.
        const auto p = Decode(cut);
        // A cut that still decodes (spare capacity rows) must give whole pictures.
        EXPECT_EQ(p.Images.size(), c.Expected->size()) << c.Name << " cut at " << n;
      } catch (const EReadError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("Invalid image list data: ")) << c.Name << " " << n;
        EXPECT_EQ(e.Message().find('\n'), std::string::npos) << e.Message();
      }
    }
  }
}

// One piece of broken data and the text its error must contain. The text is matched as a part, so
// it can leave out the common prefix.
struct BadCase {
  const char* Name;
  std::function<std::string()> Make;
  const char* Error;  // part of the message
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.Name;
}

// Most cases take valid data and change one field, so that the named check is the one that
// answers. In LzBomb the twelve patched bytes are count, width and height: count 00 00 10 00 is
// 1048576, pictures are 1x1, and at 4 bytes a pixel that makes the 4194304 bytes of the message,
// while the 44 bytes of compressed data stay as they were.
const BadCase kBadCases[] = {
    {"Empty", [] { return std::string(); }, "no data"},
    {"UnknownLayout", [] { return std::string("\x01\x02\xFF\xFFmore", 8); },
     "unknown layout (starts 0102FFFF)"},
    {"LiSizeOutOfRange",
     [] { return Patched(makers::Li(kW, kH, kAlpha), 6, std::string("\0\0\0\0", 4)); },
     "Li: picture size 0x2 out of range"},
    {"LiHugeCount",
     [] { return Patched(makers::Li(kW, kH, kAlpha), 2, std::string("\xFF\xFF\xFF\x7F", 4)); },
     "are too many"},
    {"LiExtraBytes", [] { return makers::Li(kW, kH, kAlpha) + "x"; },
     "bytes of pixels, 48 expected"},
    {"LzSizeDisagrees", [] { return makers::Lz(kW, kH, kAlpha) + "x"; }, "Lz: compressed size"},
    {"LzCorrupt",
     [] {
       std::string s = makers::Lz(kW, kH, kAlpha);
       // The zlib stream starts at offset 22 with a two-byte header; offsets 24 and 25 lie behind
       // it, so the header stays valid and the damage is in the compressed data itself.
       s[24] = static_cast<char>(s[24] ^ 0x55);
       s[25] = static_cast<char>(s[25] ^ 0x55);
       return s;
     },
     "Lz: the compressed pixels"},
    {"LzInflatesToMore",
     [] {
       // The pixels of three pictures under a head that counts two.
       Images three = kAlpha;
       // Three pictures are 72 bytes of pixels, while the patched count of two allows 2 * 6 * 4 =
       // 48.
       three.push_back(kAlpha[0]);
       return Patched(makers::Lz(kW, kH, three), 2, std::string("\x02\0\0\0", 4));
     },
     "inflates to more than 48 bytes"},
    {"LzInflatesToLess",
     [] {
       // The opposite case: 24 bytes of pixels under a count that calls for 48.
       Images one = {kAlpha[0]};
       return Patched(makers::Lz(kW, kH, one), 2, std::string("\x02\0\0\0", 4));
     },
     "inflates to 24 bytes, 48 expected"},
    {"LzBomb",
     [] {
       // A few bytes claiming a million pixels.
       return Patched(makers::Lz(kW, kH, kAlpha), 2,
                      std::string("\0\0\x10\0\x01\0\0\0\x01\0\0\0", 12));
     },
     "44 compressed bytes cannot hold 4194304 bytes"},
    {"StreamVersion",
     [] {
       // The version is stored low byte first, so these two bytes turn 0x0101 into 0x0102.
       return Patched(makers::CommonControls(kW, kH, kMasked, Options(24, true)), 2, "\x02\x01");
     },
     "unknown layout"},
    {"StreamNoBM",
     [] { return Patched(makers::CommonControls(kW, kH, kMasked, Options(24, true)), 28, "XX"); },
     "bitmap does not start with BM"},
    {"StreamCompressedBitmap",
     [] {
       // Offset 30 of the bitmap is the low byte of its compression field, 0 in the maker's
       // output.
       return Patched(makers::CommonControls(kW, kH, kMasked, Options(24, true)), 28 + 30, "\x01");
     },
     "bitmap is compressed (1)"},
    {"StreamOddBitCount",
     [] {
       return Patched(makers::CommonControls(kW, kH, kMasked, Options(24, true)), 28 + 28, "\x07");
     },
     "bitmap has 7 bits a pixel"},
    {"StreamGridTooSmall",
     [] {
       // The grid has 4 columns and 2 rows, so its 8 cells cannot hold the 9 pictures now counted.
       return Patched(makers::CommonControls(kW, kH, kMasked, Options(24, true)), 4,
                      std::string("\x09\0", 2));
     },
     "holds no 9 pictures"},
    {"StreamMaskOfOtherSize",
     [] {
       const std::string body = makers::CommonControls(kW, kH, kMasked, Options(24, false));
       // A well-formed 2x2 mask behind a colour grid of 12x4. The list is made without a mask, so
       // the flag bit has to be set by hand for the mask to be looked for.
       std::vector<std::uint32_t> small(4, 0);
       std::string s = body + makers::Bitmap(2, 2, 1, small, false);
       s[18] = static_cast<char>(s[18] | 1);
       return s;
     },
     "mask is 2x2"},
    {"StreamMaskMissing",
     [] {
       std::string s = makers::CommonControls(kW, kH, kMasked, Options(24, false));
       // Promises a mask where the data ends right after the colour bitmap, hence the 0 bytes
       // given.
       s[18] = static_cast<char>(s[18] | 1);
       return s;
     },
     "mask bitmap header needs 54 bytes, 0 given"},
    {"StreamZeroSize",
     [] {
       return Patched(makers::CommonControls(kW, kH, kMasked, Options(24, true)), 10,
                      std::string("\0\0", 2));
     },
     "picture size 0x2 out of range"},
    {"StreamNegativeWidthBitmap",
     [] {
       // All bits set in the bitmap's width field read as -1.
       return Patched(makers::CommonControls(kW, kH, kMasked, Options(24, true)), 28 + 18,
                      "\xFF\xFF\xFF\xFF");
     },
     "bitmap size -1x"},
    {"StreamPaletteCut",
     [] {
       std::string s = makers::CommonControls(kW, kH, kMasked, Options(8, false));
       // Offset 46 of the bitmap is its number of palette colours. It now says 255, and the data
       // is cut after 16 bytes of palette, room for only four entries.
       return Patched(s, 28 + 46, std::string("\xFF\0\0\0", 4)).substr(0, 28 + 54 + 16);
     },
     "palette is cut off"},
    {"StripSizeDisagrees", [] { return EncodeLike("", kW, kH, kAlpha) + "x"; },
     "ILS1: 65 bytes do not hold 2 3x2 pictures"},
};

class BadData : public testing::TestWithParam<BadCase> {};

TEST_P(BadData, IsRefusedInOneLine) {
  const BadCase& c = GetParam();
  try {
    Decode(c.Make());
    // Reached only when Decode returns normally, which is itself the failure.
    FAIL() << "decoded";
  } catch (const EReadError& e) {
    EXPECT_THAT(e.Message(), HasSubstr(c.Error));
    EXPECT_THAT(e.Message(), testing::StartsWith("Invalid image list data: "));
    EXPECT_EQ(e.Message().find('\n'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BadData, testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- the image list keeping its data ----------------------------------------------------

TEST(ImageListStream, GivesBackTheDataAsReadUntilThePicturesChange) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.Name);
    const std::string data = c.Make();
    TImageList list;
    list.ReadStream(data);
    EXPECT_EQ(list.StreamError(), "");
    // Stops here on a wrong count, because Image(1) below needs a second picture.
    ASSERT_EQ(list.Count(), static_cast<int>(c.Expected->size()));
    EXPECT_EQ(list.Width(), kW);
    EXPECT_EQ(list.Image(1), (*c.Expected)[1]);
    // Before any change the bytes must come back identical, including parts that an encoder could
    // well write differently, such as compressed data or spare cells.
    EXPECT_EQ(list.WriteStream(), data);
    // From here the stored bytes no longer match the pictures, so WriteStream has to encode. The
    // colour is opaque, which masked layouts can hold.
    list.AddFilled(0xFF00FFFF);
    const std::string written = list.WriteStream();
    imagelist_streams::Layout kind{};
    ASSERT_TRUE(imagelist_streams::LayoutOf(written, kind));
    EXPECT_EQ(kind, c.Kind);
    TImageList again;
    // Reading the result into a second list shows that the added picture survived the trip, not
    // just that the layout is recognised.
    again.ReadStream(written);
    ASSERT_EQ(again.Count(), list.Count());
    EXPECT_EQ(again.Image(list.Count() - 1), list.Image(list.Count() - 1));
  }
}

TEST(ImageListStream, KeepsDataItCannotDecodeAndRefusesToChangeIt) {
  // The explicit length of 11 keeps the zero byte inside the data; without it the string would end
  // after two bytes.
  const std::string data("\x42\x4D\x00\x01garbage", 11);
  TImageList list;
  list.SetName("ImageList1");
  // A picture from before the read, which must be gone afterwards: the count checked below is 0,
  // not 1.
  list.AddFilled(0xFFFFFFFF);
  list.ReadStream(data);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.StreamError(), "Invalid image list data: unknown layout (starts 424D0001)");
  EXPECT_EQ(list.ImageData(),
            "(kept as read) Invalid image list data: unknown layout (starts 424D0001)");
  EXPECT_EQ(list.WriteStream(), data);
  // Pixels for one 16x16 picture. They only need to exist, since the call that takes them must be
  // refused.
  const std::uint32_t px[16 * 16] = {};
  // Each entry is a different way to alter the pictures or their size, and each must be refused on
  // its own.
  const std::vector<std::function<void()>> changes = {
      [&] { list.Add(px); },      [&] { list.AddFilled(0); },     [&] { list.SetWidth(8); },
      [&] { list.SetHeight(8); }, [&] { list.SetImageData(""); },
  };
  for (const auto& change : changes) {
    try {
      change();
      // Records the failure without leaving the loop, so the other changes are still tried.
      ADD_FAILURE() << "changed";
    } catch (const EInvalidOperation& e) {
      EXPECT_THAT(e.Message(), HasSubstr("Cannot change the pictures of ImageList1: its data is "
                                         "kept as read (Invalid image list data: unknown"));
    }
  }
  // Five refused changes later, the bytes are still those that were read.
  EXPECT_EQ(list.WriteStream(), data);
  // Clearing the list is asked for: the data goes.
  list.Clear();
  EXPECT_EQ(list.StreamError(), "");
  EXPECT_EQ(list.WriteStream(), "");
  // After Clear the list takes pictures again, so the refusal was tied to the kept data and not to
  // the list.
  list.AddFilled(0xFF000000);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ImageListStream, AListThatReadNothingWritesTheStrip) {
  TImageList list;
  list.SetWidth(kW);
  // The size is set before the pictures, since each one added is kW * kH pixels.
  list.SetHeight(kH);
  // A size alone writes nothing; it takes a picture to produce data.
  EXPECT_EQ(list.WriteStream(), "");
  for (const auto& image : kAlpha) list.Add(image);
  // An empty original stands for no earlier layout, and both paths must then choose the same one.
  EXPECT_EQ(list.WriteStream(), EncodeLike("", kW, kH, kAlpha));
  EXPECT_EQ(list.WriteStream().substr(0, 4), "ILS1");
}

}  // namespace
