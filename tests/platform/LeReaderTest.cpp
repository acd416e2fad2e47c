/*
 * Checks the little-endian reader, first on bytes that the writer produced, then on a buffer of
 * three bytes that is too short for several of the requests.
 */
#include <gtest/gtest.h>

#include "platform/LeReader.h"
#include "platform/LeWriter.h"

namespace {

TEST(LeReader, ReadsWhatTheWriterWrote)
{
    CLeWriter writer;
    writer.U8(0x12);
    writer.U16(0x3456);
    writer.U32(0x789ABCDE);
    writer.I16(-2);
    writer.F32(1.5f);
    writer.FixedText("ab", 4);
    CLeReader reader(writer.Data());
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::int16_t i16 = 0;
    float f = 0;
    std::string str;
    EXPECT_TRUE(reader.ReadU8(u8) && reader.ReadU16(u16) && reader.ReadU32(u32) &&
                reader.ReadI16(i16) && reader.ReadFloat(f) && reader.ReadString(4, str));
    EXPECT_EQ(u8, 0x12);
    EXPECT_EQ(u16, 0x3456);
    EXPECT_EQ(u32, 0x789ABCDEu);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(f, 1.5f);
    // The writer pads the text with zeros to 4 bytes and ReadString keeps them, so the expected
    // string needs an explicit length.
    EXPECT_EQ(str, std::string("ab\0\0", 4));
    EXPECT_TRUE(reader.AtEnd());
}

TEST(LeReader, ShortReadsFailWithoutMoving)
{
    const std::vector<unsigned char> vec = {1, 2, 3};
    CLeReader reader(vec);
    std::uint32_t u32 = 7;
    EXPECT_FALSE(reader.ReadU32(u32));
    // A failed read clears its output, here from 7 to 0, but leaves the position alone.
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(reader.Position(), 0u);
    std::uint16_t u16 = 0;
    EXPECT_TRUE(reader.ReadU16(u16));
    EXPECT_EQ(u16, 0x0201);
    EXPECT_FALSE(reader.Skip(2));
    EXPECT_FALSE(reader.Seek(4));
    EXPECT_FALSE(reader.U16At(2, u16));
    std::uint8_t u8 = 0;
    EXPECT_TRUE(reader.U8At(2, u8));
    EXPECT_EQ(u8, 3);
    std::vector<unsigned char> out;
    // Added to position 2, this count would wrap round to 1 and look as if it fitted.
    EXPECT_FALSE(reader.ReadBytes(static_cast<std::size_t>(-1), out));
}

} // namespace
