/*
 * Feeds PNG bytes built in memory through PngImageDecoder and compares the resulting Image with
 * hand-computed pixels. EncodePng turns a PngLayout into a file, Decode runs it and Pixels copies
 * the result out for comparison. A table of cases covers palette, grey and 16-bit input, while
 * Put32, Chunk and Header assemble files by hand whose headers promise far more than they hold.
 * Refusals are checked as closely as successes: a failed decode must leave the image empty, and
 * oversized claims must fail before memory is requested.
 */
#include <gtest/gtest.h>
#include "TestPrograms.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "GraphicsTestSupport.h"
#include "LinuxPlatform.h"
#include "PngImageDecoder.h"

using gfxtest::EncodePng;
using gfxtest::PngLayout;
using platform::Image;
using platform::PngImageDecoder;

namespace {

// The copy takes GetDataSize() bytes, so comparing it with an expected vector checks the length of
// the pixel buffer as well as its content.
std::vector<unsigned char> Pixels(const Image& image)
{
    return std::vector<unsigned char>(image.GetData(), image.GetData() + image.GetDataSize());
}

bool Decode(const std::vector<unsigned char>& png, Image& image)
{
    return PngImageDecoder::DecodePng(png.data(), png.size(), image);
}

}  // namespace

TEST(PngDecoder, PremultipliesColourByAlphaPlusOne)
{
    // c * (a + 1) >> 8: full alpha keeps the colour, zero alpha keeps 0..0,
    // and the rounding is downwards (200 * 129 >> 8 = 100, not 101).
    PngLayout layout;
    layout.width = 4;
    // Four RGBA pixels with alpha 128, 255, 0 and 1. The last is the edge above zero: 255 * 2 >> 8
    // = 1, so an almost transparent white keeps a trace of colour, whereas alpha 0 gives 255 * 1
    // >> 8 = 0.
    layout.rows = {200, 100, 50, 128, 255, 255, 255, 255, 255, 10, 77, 0, 255, 255, 255, 1};
    Image image;
    ASSERT_TRUE(Decode(EncodePng(layout), image));
    EXPECT_EQ(4, image.GetWidth());
    EXPECT_EQ(1, image.GetHeight());
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_TRUE(image.IsPremultipliedAlpha());
    EXPECT_EQ(8, image.GetBitsPerComponent());
    const std::vector<unsigned char> expected = {100, 50, 25, 128, 255, 255, 255, 255, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(expected, Pixels(image));
}

TEST(PngDecoder, RgbWithoutAlphaKeepsThreeBytesUnchanged)
{
    PngLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.colorType = PNG_COLOR_TYPE_RGB;
    // Six bytes per row is not a multiple of four, so the equality below also shows that the
    // decoder packs rows without padding between them.
    layout.rows = {1, 2, 3, 4, 5, 6, 250, 251, 252, 0, 128, 255};
    Image image;
    ASSERT_TRUE(Decode(EncodePng(layout), image));
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_FALSE(image.IsPremultipliedAlpha());
    EXPECT_EQ(3, image.GetBytesPerPixel());
    EXPECT_EQ(layout.rows, Pixels(image));
}

// One row of the expansion table: the PNG to encode, whether an alpha channel must come out, and
// the exact bytes expected, three per pixel without alpha and four with it.
struct ExpandCase {
    const char* name;
    PngLayout layout;
    bool alpha;
    std::vector<unsigned char> pixels;
};

// GoogleTest finds this overload by argument type and uses it when it prints a parameter; without
// it a failure would show the struct as a raw byte dump.
void PrintTo(const ExpandCase& c, std::ostream* os)
{
    *os << c.name;
}

class PngDecoderExpansion : public ::testing::TestWithParam<ExpandCase> { };

TEST_P(PngDecoderExpansion, ComesOutAsEightBitRgbOrPremultipliedRgba)
{
    const ExpandCase& c = GetParam();
    Image image;
    ASSERT_TRUE(Decode(EncodePng(c.layout), image)) << c.name;
    EXPECT_EQ(c.alpha, image.HasAlpha()) << c.name;
    EXPECT_EQ(8, image.GetBitsPerComponent()) << c.name;
    EXPECT_EQ(c.layout.width, image.GetWidth()) << c.name;
    EXPECT_EQ(c.pixels, Pixels(image)) << c.name;
}

// Shorthand for the fields the table varies; height, palette and transparency keep their PngLayout
// defaults unless a case sets them afterwards.
PngLayout Layout(int width, int colorType, int depth, std::vector<unsigned char> rows)
{
    PngLayout layout;
    layout.width = width;
    layout.colorType = colorType;
    layout.bitDepth = depth;
    layout.rows = std::move(rows);
    return layout;
}

std::vector<ExpandCase> ExpansionCases()
{
    std::vector<ExpandCase> cases;
    {
        // The indices 2, 0, 1 are deliberately out of order, so the output must list the third,
        // first and second palette colours.
        PngLayout s = Layout(3, PNG_COLOR_TYPE_PALETTE, 8, {2, 0, 1});
        s.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
        cases.push_back({"palette 8-bit", s, false, {70, 80, 90, 10, 20, 30, 40, 50, 60}});
    }
    {
        // Two 4-bit indices per byte: 1, 0, 1.
        PngLayout s = Layout(3, PNG_COLOR_TYPE_PALETTE, 4, {0x10, 0x10});
        s.palette = {{255, 0, 0}, {0, 0, 255}};
        cases.push_back({"palette 4-bit", s, false, {0, 0, 255, 255, 0, 0, 0, 0, 255}});
    }
    {
        // A palette with transparency gains an alpha channel, premultiplied.
        PngLayout s = Layout(2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1});
        s.palette = {{200, 100, 50}, {9, 9, 9}};
        // One alpha value for two colours: PNG lets tRNS be shorter than the palette, and entries
        // past its end are opaque. Index 0 becomes 200 * 129 >> 8 = 100 and so on, index 1 keeps
        // 9, 9, 9 with alpha 255.
        s.paletteAlpha = {128};
        cases.push_back({"palette with tRNS", s, true, {100, 50, 25, 128, 9, 9, 9, 255}});
    }
    // 0xA0 is 1010 0000 in binary. The top three bits are the pixels 1, 0, 1, which widen to 255,
    // 0, 255; the other five bits only fill the byte.
    cases.push_back(
        {"grey 1-bit", Layout(3, PNG_COLOR_TYPE_GRAY, 1, {0xA0}), false, {255, 255, 255, 0, 0, 0, 255, 255, 255}});
    // A 4-bit sample is widened by repeating its digit, which is a multiplication by 17: 7 becomes
    // 0x77 and 15 becomes 0xFF, so full white stays full white.
    cases.push_back(
        {"grey 4-bit", Layout(2, PNG_COLOR_TYPE_GRAY, 4, {0x7F}), false, {0x77, 0x77, 0x77, 0xFF, 0xFF, 0xFF}});
    cases.push_back({"grey 8-bit", Layout(2, PNG_COLOR_TYPE_GRAY, 8, {0, 93}), false, {0, 0, 0, 93, 93, 93}});
    cases.push_back({"grey + alpha",
                     Layout(2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 128, 60, 255}),
                     true,
                     {100, 100, 100, 128, 60, 60, 60, 255}});
    {
        // Grey 7 equals the transparent colour and gets alpha 0, which premultiplies it to 0; grey
        // 8 misses it by one and stays opaque.
        PngLayout s = Layout(2, PNG_COLOR_TYPE_GRAY, 8, {7, 8});
        s.hasTransparentColor = true;
        s.transparentColor.gray = 7;
        cases.push_back({"grey with tRNS", s, true, {0, 0, 0, 0, 8, 8, 8, 255}});
    }
    // 16-bit samples keep their high byte.
    cases.push_back({"rgb 16-bit",
                     Layout(1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}),
                     false,
                     {0x12, 0xAB, 0xFF}});
    // The low bytes tell truncation from rounding. Red 0xC8FF must become 200, giving 200 * 129 >>
    // 8 = 100; rounding both red and alpha up to 201 and 129 would give 102.
    cases.push_back({"rgba 16-bit",
                     Layout(1, PNG_COLOR_TYPE_RGBA, 16, {0xC8, 0xFF, 0x64, 0x00, 0x32, 0x80, 0x80, 0xFF}),
                     true,
                     {100, 50, 25, 128}});
    cases.push_back({"grey 16-bit", Layout(1, PNG_COLOR_TYPE_GRAY, 16, {0x80, 0xFF}), false, {0x80, 0x80, 0x80}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllColourTypes, PngDecoderExpansion, ::testing::ValuesIn(ExpansionCases()),
                         [](const ::testing::TestParamInfo<ExpandCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "palette 8-bit" becomes "palette_8_bit". Names must still
                             // differ after the replacement, or registration fails.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(PngDecoder, InterlacedImageDecodesLikeTheProgressiveOne)
{
    // Interlacing works on 8 x 8 blocks, so a side of 9 adds a partial block at the right and
    // bottom edges. The 243 samples step by 7 modulo 256 and are all different, so a misplaced
    // byte shows up.
    PngLayout layout;
    layout.width = 9;
    layout.height = 9;
    layout.colorType = PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < 9 * 9 * 3; ++i)
        layout.rows.push_back(static_cast<unsigned char>(i * 7));
    Image plain, interlaced;
    ASSERT_TRUE(Decode(EncodePng(layout), plain));
    layout.interlace = true;
    ASSERT_TRUE(Decode(EncodePng(layout), interlaced));
    EXPECT_EQ(Pixels(plain), Pixels(interlaced));
}

TEST(PngDecoder, RejectsWhatIsNotAWholePng)
{
    PngLayout layout;
    layout.width = 2;
    layout.rows = std::vector<unsigned char>(8, 0x55);
    const std::vector<unsigned char> good = EncodePng(layout);

    std::vector<unsigned char> badSignature = good;
    badSignature[1] = 'Q';  // "\x89QNG..."
    // The closing IEND chunk takes 12 bytes and the CRC before it 4, so cutting 20 also removes
    // the last 4 bytes of image data.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + long(good.size()) - 20);
    std::vector<unsigned char> corrupt = good;
    corrupt[corrupt.size() - 20] ^= 0xFF;  // inside the image data: CRC mismatch
    // Eight bytes are exactly the PNG signature, so the signature test passes and reading fails at
    // the first chunk.
    const std::vector<unsigned char> signatureOnly(good.begin(), good.begin() + 8);
    const std::vector<unsigned char> jpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};

    const std::vector<const std::vector<unsigned char>*> broken = {&badSignature, &truncated, &corrupt, &signatureOnly,
                                                                   &jpegStart};
    for (const auto* bytes : broken) {
        // A new Image for each input, so the emptiness checked below cannot come from an earlier
        // round.
        Image image;
        EXPECT_FALSE(Decode(*bytes, image));
        EXPECT_EQ(nullptr, image.GetData());
        EXPECT_EQ(0, image.GetWidth());
    }
    Image image;
    EXPECT_FALSE(PngImageDecoder::DecodePng(nullptr, 0, image));
    // The undamaged bytes must still decode, which ties the failures above to the damage rather
    // than to the encoder.
    EXPECT_TRUE(Decode(good, image));
}

TEST(PngDecoder, RefusesDimensionsBeyondTheLimitBeforeAllocating)
{
    // A valid header announcing 100000 x 1 pixels: refused, not allocated.
    PngLayout layout;
    // One past the largest accepted side, with a full row of grey samples behind it, so the size
    // is the only ground for refusal.
    layout.width = PngImageDecoder::kMaxSide + 1;
    layout.colorType = PNG_COLOR_TYPE_GRAY;
    layout.rows.assign(size_t(layout.width), 0);
    Image image;
    EXPECT_FALSE(Decode(EncodePng(layout), image));
}

namespace {

// Most significant byte first, as PNG stores its integers: 13 becomes 0, 0, 0, 13. The shift has
// to be signed, because the loop ends when it reaches -8.
void Put32(std::vector<unsigned char>& out, unsigned long v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// One chunk whose length field says `claimed` while `data` follows.
void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data,
           unsigned long claimed)
{
    Put32(out, claimed);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // A PNG chunk's CRC covers type and data but not the length. It is therefore correct here even
    // when the claimed length is not, and cannot be the reason for a refusal.
    Put32(out, crc32(0, out.data() + start, uInt(out.size() - start)));
}

std::vector<unsigned char> Header(unsigned long width, unsigned long height, unsigned char colorType)
{
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    // Bit depth 8, the colour type, then zero for compression, filter and interlace. With two
    // 4-byte sides this makes the 13 bytes that IHDR must have.
    ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
    Chunk(png, "IHDR", ihdr, 13);
    return png;
}

// Small files whose headers ask for huge allocations.
int DecodeHostileFiles()
{
    // 44 bytes: a text chunk that claims 2 GiB.
    std::vector<unsigned char> text = Header(1, 1, PNG_COLOR_TYPE_RGBA);
    // The claim stays below the 2^31 - 1 that PNG permits for a chunk length, so the format's own
    // limit does not reject it.
    Chunk(text, "tEXt", {'k', 0}, 0x7FFFFFF0ul);
    // Within the side limit, but 256 MiB of pixels.
    std::vector<unsigned char> wide = Header(PngImageDecoder::kMaxSide, PngImageDecoder::kMaxSide, PNG_COLOR_TYPE_RGBA);
    // Here the claimed length matches the data, which leaves the dimensions as the only excessive
    // figure.
    Chunk(wide, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 8);
    int decoded = 0;
    for (const std::vector<unsigned char>* png : {&text, &wide}) {
        Image image;
        decoded += Decode(*png, image) ? 1 : 0;
    }
    // The count becomes the child's exit status below, so 0 means that both files were refused.
    return decoded;
}

}  // namespace

TEST(PngDecoder, HugeChunksAndPixelCountsAreRefusedBeforeAllocating)
{
    // The child may not allocate more than 64 MiB at once: a decoder that
    // believes either header dies of it instead of returning.
    const char* old = getenv("ASAN_OPTIONS");
    const std::string saved = old ? old : "";
    // The sanitizer reads its options when a process starts. The variable must be set before the
    // child is launched, and the child must be a newly executed process; the running parent is not
    // affected.
    setenv("ASAN_OPTIONS", (saved + ":allocator_may_return_null=0:max_allocation_size_mb=64").c_str(), 1);
    testprog::UseReexecutingDeathTests();
    EXPECT_EXIT(_exit(DecodeHostileFiles()), ::testing::ExitedWithCode(0), "");
    // An unset variable and an empty one are told apart, so later tests see the environment as it
    // was.
    if (old)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

TEST(PngDecoder, DecodeImageFileReadsThroughTheResourceFiles)
{
    gfxtest::ScratchDir dir("decoder");
    PngLayout layout;
    layout.width = 1;
    layout.rows = {255, 0, 0, 255};
    dir.Write("media/image/red.png", EncodePng(layout));
    // The name ends in .png but the content does not match, so success has to depend on the bytes.
    dir.Write("media/image/fake.png", std::string("not a png at all"));
    gfxtest::UseContentFolder(dir.Path());

    PngImageDecoder decoder;
    Image image;
    ASSERT_TRUE(decoder.DecodeImageFile("media/image/red.png", platform::kImageFormatPng, image));
    EXPECT_EQ((std::vector<unsigned char> {255, 0, 0, 255}), Pixels(image));
    EXPECT_FALSE(decoder.DecodeImageFile("media/image/fake.png", platform::kImageFormatPng, image));
    EXPECT_FALSE(decoder.DecodeImageFile("media/image/none.png", platform::kImageFormatPng, image));
    // The same file decoded above, so only the format argument can cause this refusal.
    EXPECT_FALSE(decoder.DecodeImageFile("media/image/red.png", platform::ImageFormat(7), image));
    EXPECT_FALSE(decoder.DecodeImageFile(nullptr, platform::kImageFormatPng, image));
    gfxtest::UseContentFolder("");
}
