#include "platform/Clipboard.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ClipboardTest, RegisteredFormatsAreStableByName)
{
    UINT a = RegisterClipboardFormat("3DKesAtmData");
    UINT b = RegisterClipboardFormat("3DKesMolData");
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, RegisterClipboardFormat("3DKesAtmData"));
    EXPECT_EQ(CString("3DKesMolData"), GetClipboardFormatName(b));
    EXPECT_EQ(0u, RegisterClipboardFormat(""));
    EXPECT_EQ(CString(""), GetClipboardFormatName(CF_TEXT));
}

TEST(ClipboardTest, PackageReplacesContentsAndKeepsEveryFormat)
{
    UINT mol = RegisterClipboardFormat("3DKesMolData");
    UINT time = RegisterClipboardFormat("3DKesTime");
    Clipboard().SetData(time, ClipboardBytesFromText("1"));

    DataPackage p;
    p.SetData(mol, ClipboardBytesFromText("mol text\n"));
    p.SetData(CF_TEXT, ClipboardBytesFromText("plain"));
    ASSERT_TRUE(Clipboard().SetPackage(p));

    EXPECT_FALSE(Clipboard().IsFormatAvailable(time)) << "a new package must replace the old contents";
    CString text;
    ASSERT_TRUE(GetClipboardText(mol, text));
    EXPECT_EQ(CString("mol text\n"), text);
    ASSERT_TRUE(GetClipboardText(CF_TEXT, text));
    EXPECT_EQ(CString("plain"), text);

    Clipboard().Empty();
    EXPECT_FALSE(GetClipboardText(mol, text));
}

TEST(ClipboardTest, TextEndsAtTerminatorOrAtEndOfBlock)
{
    struct Case {
        ByteBuffer bytes;
        const char* text;
    };
    const Case cases[] = {
        {{'a', 'b', 0, 'c'}, "ab"}, // bytes after the terminator are not text
        {{'a', 'b', 'c'}, "abc"}, // a missing terminator ends at the block's size
        {{}, ""},
        {{0}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.text), TextFromClipboardBytes(c.bytes));
}

TEST(ClipboardTest, ServiceCanBeReplacedAndRestored)
{
    auto mine = std::make_shared<MemoryClipboard>();
    auto previous = SetClipboardService(mine);
    EXPECT_EQ(mine.get(), &Clipboard());
    SetClipboardService(previous);
    EXPECT_EQ(previous.get(), &Clipboard());
}
