/*
 * Checks the value object classes and VecPtrObj. Each value class reports a type id, a class name,
 * a shared base type id and version, and converts to text and to a byte buffer. Comparisons
 * between different value classes give neither greater nor less, and CheckCompatible throws when a
 * reference is of the wrong class. Arithmetic wraps at the type's width, and division by zero
 * gives 0 instead of faulting. VecPtrObj holds object pointers with a LONG payload; the tests
 * cover its stable sort and the index rules of insert, get, set, find and remove.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "download/foundations/ValueObj_Zkt.h"
#include "download/foundations/VecPtrObj.h"

namespace {

using namespace scarvon;

TEST(ValueObjects, IdentityOfEachClass) {
    const BYTE bytes[2] = {1, 2};
    // Listed in the same order as expected, which the loop pairs by index.
    std::unique_ptr<BaseObj_Zkt> objects[] = {
        std::make_unique<IntObj_Zkt>(7),        std::make_unique<BoolObj_Zkt>(1),
        std::make_unique<ByteObj_Zkt>(BYTE{9}), std::make_unique<BufferObj_Zkt>(bytes, 2),
        std::make_unique<StringObj_Zkt>("s"),
    };
    const struct {
        LONG typeId;
        const char* name;
    } expected[] = {{1, "IntObj_Zkt"},
                    {3, "BoolObj_Zkt"},
                    {4, "ByteObj_Zkt"},
                    {5, "BufferObj_Zkt"},
                    {6, "StringObj_Zkt"}};
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(objects[i]->GetTypeId().GetValue(), expected[i].typeId);
        EXPECT_EQ(objects[i]->GetClassName().GetText(), expected[i].name);
        // Every class shares base type id 1 and the same version value.
        EXPECT_EQ(objects[i]->GetBaseTypeId().GetValue(), 1);
        EXPECT_EQ(objects[i]->GetVersion().GetValue(), 0x51209);
        // GetThis returns the object's own address through the base pointer.
        EXPECT_EQ(objects[i]->GetThis(), objects[i].get());
    }
}

TEST(ValueObjects, TextAndByteForms) {
    // Only 1 reads as true: a BoolObj built from 5 prints "False", while FromFlag turns any
    // non-zero value into true.
    EXPECT_EQ(BoolObj_Zkt(5).ToString().GetText(), "False");
    EXPECT_EQ(BoolObj_Zkt::FromFlag(5).ToString().GetText(), "True");
    BoolObj_Zkt five(5);
    // Toggling 5 gives 1, as if 5 were false.
    five.Toggle();
    EXPECT_EQ(five.GetValue(), 1);
    // ToggleGetOld returns the value before toggling, 1, and leaves 0.
    EXPECT_EQ(five.ToggleGetOld().GetValue(), 1);
    EXPECT_EQ(five.GetValue(), 0);
    // Not follows the same rule: 1 becomes 0 and 7 becomes 1.
    EXPECT_EQ(BoolObj_Zkt(1).Not().GetValue(), 0);
    EXPECT_EQ(BoolObj_Zkt(7).Not().GetValue(), 1);

    EXPECT_EQ(IntObj_Zkt(12).ToString().GetText(), "12");
    EXPECT_EQ(IntObj_Zkt(-3).ToString().GetText(), "-3");
    // A byte prints as its character, so 65 prints "A", not "65".
    EXPECT_EQ(ByteObj_Zkt(BYTE{65}).ToString().GetText(), "A");

    // Integers are laid out least significant byte first: 0x01020304 gives 0x04 at index 0 and
    // 0x01 at index 3.
    const BufferObj_Zkt le = IntObj_Zkt(0x01020304).ToBuffer();
    ASSERT_EQ(le.GetSize().GetValue(), 4);
    EXPECT_EQ(le.GetData()[0], 0x04);
    EXPECT_EQ(le.GetData()[3], 0x01);
    // A bool takes four bytes in buffer form.
    EXPECT_EQ(BoolObj_Zkt(1).ToBuffer().GetSize().GetValue(), 4);
    EXPECT_EQ(ByteObj_Zkt(BYTE{200}).ToBuffer().GetData()[0], 200);
    const BufferObj_Zkt text = StringObj_Zkt("abc").ToBuffer();
    EXPECT_EQ(text.GetSize().GetValue(), 3) << "no terminator";
    EXPECT_EQ(text.ToString().GetText(), "abc");
}

TEST(ValueObjects, DateAndTimeEncodings) {
    struct Case {
        LONG a, b, c, encoded;
        bool date;
    } cases[] = {
        {2010, 5, 26, 747901, true},
        {2000, 1, 1, 744032, true},
        {13, 2, 0, 46920, false},
        {23, 59, 59, 86399, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        // The fourth argument of FromTime, 99, does not show in the encoded value.
        IntObj_Zkt v = c.date ? IntObj_Zkt::FromDate(c.a, c.b, c.c) : IntObj_Zkt::FromTime(c.a, c.b, c.c, 99);
        // The time cases match hours * 3600 + minutes * 60 + seconds, e.g. 13 * 3600 + 2 * 60 =
        // 46920.
        EXPECT_EQ(v.GetValue(), c.encoded);
        LONG x = 0, y = 0, z = 0;
        if (c.date)
            v.DecodeDate(x, y, z);
        else
            v.DecodeTime(x, y, z);
        EXPECT_EQ(x, c.a);
        EXPECT_EQ(y, c.b);
        EXPECT_EQ(z, c.c);
    }
    // Encoded dates sort in calendar order.
    EXPECT_TRUE(IntObj_Zkt::FromDate(2010, 1, 31).IsLess(IntObj_Zkt::FromDate(2010, 2, 1)).IsTrue());
    EXPECT_TRUE(IntObj_Zkt::FromDate(2009, 12, 31).IsLess(IntObj_Zkt::FromDate(2010, 1, 1)).IsTrue());
}

TEST(ValueObjects, ComparisonsOnlyWithinOneType) {
    const IntObj_Zkt seven(7), three(3);
    const StringObj_Zkt nine("9");
    const BoolObj_Zkt yes(1), no(0);
    const ByteObj_Zkt b200(BYTE{200}), b100(BYTE{100});
    const BYTE raw[3] = {9, 9, 9};
    const BufferObj_Zkt big(raw, 3), small(raw, 2);
    struct Case {
        const BaseObj_Zkt& a;
        const BaseObj_Zkt& b;
        bool greater;
        bool less;
    } cases[] = {
        {seven, three, true, false},
        {three, seven, false, true},
        {seven, seven, false, false},
        {seven, nine, false, false},
        {nine, seven, false, false},
        {yes, no, true, false},
        {b200, b100, true, false}, // unsigned bytes
        {big, small, true, false}, // buffers by size only
        {StringObj_Zkt("abc"), StringObj_Zkt("abd"), false, true},
        {StringObj_Zkt("abc"), StringObj_Zkt("abcd"), false, true},
        {StringObj_Zkt("B"), StringObj_Zkt("a"), false, true},
        {StringObj_Zkt("\xC3\xA9"), StringObj_Zkt("z"), true, false}, // bytes compare unsigned
        {IntObj_Zkt(INT_MIN), IntObj_Zkt(INT_MAX), false, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Values of different classes, such as 7 and "9", are neither greater nor less than each
        // other.
        EXPECT_EQ(cases[i].a.IsGreater(cases[i].b).IsTrue(), cases[i].greater);
        EXPECT_EQ(cases[i].a.IsLess(cases[i].b).IsTrue(), cases[i].less);
    }
    // CheckCompatible throws std::runtime_error when the object is not of the requested class.
    EXPECT_THROW(CheckCompatible<IntObj_Zkt>(nine), std::runtime_error);
    try {
        CheckCompatible<BufferObj_Zkt>(seven);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Reference from not compatible object");
    }
}

TEST(ValueObjects, ArithmeticWrapsAndNeverFaults) {
    // 200 + 100 = 300 wraps modulo 256 to 44, while the comparison sees the unsigned values.
    EXPECT_EQ(ByteObj_Zkt(BYTE{200}).Add(ByteObj_Zkt(BYTE{100})).GetValue(), 44);
    EXPECT_TRUE(ByteObj_Zkt(BYTE{200}).IsGreaterThan(ByteObj_Zkt(BYTE{100})).IsTrue());
    // 5 - 6 wraps to 255.
    EXPECT_EQ(ByteObj_Zkt(BYTE{5}).Sub(ByteObj_Zkt(BYTE{6})).GetValue(), 255);
    // Division by zero returns 0 for bytes and integers alike.
    EXPECT_EQ(ByteObj_Zkt(BYTE{200}).Div(ByteObj_Zkt(BYTE{0})).GetValue(), 0);
    // INT_MAX + 1 wraps to INT_MIN.
    EXPECT_EQ(IntObj_Zkt(INT_MAX).Add(IntObj_Zkt(1)).GetValue(), INT_MIN);
    // INT_MIN / -1 would overflow; it gives INT_MIN, and INT_MIN % -1 gives 0.
    EXPECT_EQ(IntObj_Zkt(INT_MIN).Div(IntObj_Zkt(-1)).GetValue(), INT_MIN);
    EXPECT_EQ(IntObj_Zkt(INT_MIN).Mod(IntObj_Zkt(-1)).GetValue(), 0);
    EXPECT_EQ(IntObj_Zkt(7).Div(IntObj_Zkt(0)).GetValue(), 0);
    // Division truncates toward zero, -7 / 2 = -3, and the remainder takes the dividend's sign,
    // -1.
    EXPECT_EQ(IntObj_Zkt(-7).Div(IntObj_Zkt(2)).GetValue(), -3);
    EXPECT_EQ(IntObj_Zkt(-7).Mod(IntObj_Zkt(2)).GetValue(), -1);
    // 65536 * 65536 = 2^32 wraps to 0 in 32 bits.
    EXPECT_EQ(IntObj_Zkt(65536).Mul(IntObj_Zkt(65536)).GetValue(), 0);

    IntObj_Zkt v(5);
    // PostIncrement returns the old value 5 and leaves 6.
    EXPECT_EQ(v.PostIncrement().GetValue(), 5);
    EXPECT_EQ(v.GetValue(), 6);
    // FetchSub returns the old 6 and leaves 4.
    EXPECT_EQ(v.FetchSub(IntObj_Zkt(2)).GetValue(), 6);
    EXPECT_EQ(v.GetValue(), 4);
    // PreDecrement returns the object itself.
    EXPECT_EQ(&v.PreDecrement(), &v);
    EXPECT_EQ(v.GetValue(), 3);
    // FetchAdd returns the old 3 and leaves 13, so AddAssign then gives 14.
    EXPECT_EQ(v.FetchAdd(IntObj_Zkt(10)).GetValue(), 3);
    EXPECT_EQ(v.AddAssign(IntObj_Zkt(1)).GetValue(), 14);

    ByteObj_Zkt bits(BYTE{0x0F});
    EXPECT_TRUE(bits.AnyBitSet(0x01).IsTrue());
    EXPECT_TRUE(bits.AreBitsClear(0xF0).IsTrue());
    // SetBits returns its argument, 0x30, while the value becomes 0x0F | 0x30 = 0x3F.
    EXPECT_EQ(bits.SetBits(0x30).GetValue(), 0x30);
    EXPECT_EQ(bits.GetValue(), 0x3F);
    // MaskBits returns 0x3F & 0x21 = 0x21.
    EXPECT_EQ(bits.MaskBits(0x21).GetValue(), 0x21);
    bits.Reset();
    EXPECT_EQ(bits.GetValue(), 0);
    EXPECT_EQ(IntObj_Zkt::FromObject(BoolObj_Zkt(1)).GetValue(), 1);
    // FromObject does not parse text: "12" gives 0.
    EXPECT_EQ(IntObj_Zkt::FromObject(StringObj_Zkt("12")).GetValue(), 0);
}

TEST(ValueObjects, TextsAndBuffers) {
    StringObj_Zkt s("abc");
    EXPECT_EQ(s.GetChar(IntObj_Zkt(1)).GetValue(), 'b');
    // An index equal to the length, beyond it, or negative returns 0.
    EXPECT_EQ(s.GetChar(IntObj_Zkt(3)).GetValue(), 0);
    EXPECT_EQ(s.GetChar(IntObj_Zkt(99)).GetValue(), 0);
    EXPECT_EQ(s.GetChar(IntObj_Zkt(-1)).GetValue(), 0);
    // Concat returns a new string and leaves s as "abc".
    EXPECT_EQ(s.Concat(StringObj_Zkt("de")).GetText(), "abcde");
    EXPECT_EQ(s.GetText(), "abc");
    // Append changes s in place and returns it, so the length becomes 4.
    EXPECT_EQ(&s.Append(StringObj_Zkt("!")), &s);
    EXPECT_EQ(s.GetLength().GetValue(), 4);
    EXPECT_EQ(StringObj_Zkt::FromInt(-42).GetText(), "-42");
    EXPECT_EQ(StringObj_Zkt::FromChar('x').GetText(), "x");
    // A null pointer builds an empty string.
    EXPECT_EQ(StringObj_Zkt(static_cast<const char*>(nullptr)).GetText(), "");
    s.Clear();
    EXPECT_TRUE(s.IsEmpty().IsTrue());

    const BYTE a[3] = {1, 2, 3};
    const BYTE b[2] = {4, 5};
    BufferObj_Zkt three(a, 3), two(b, 2);
    BufferObj_Zkt five = three.Concat(two);
    ASSERT_EQ(five.GetSize().GetValue(), 5);
    for (LONG i = 0; i < 5; ++i)
        EXPECT_EQ(five.GetByte(IntObj_Zkt(i)).GetValue(), i + 1);
    // An index equal to the size returns 0.
    EXPECT_EQ(five.GetByte(IntObj_Zkt(5)).GetValue(), 0) << "outside the storage";
    EXPECT_TRUE(three.IsEqual(BufferObj_Zkt(a, 3)).IsTrue());
    // IsEqual compares size as well as bytes, so a two-byte prefix is not equal.
    EXPECT_FALSE(three.IsEqual(BufferObj_Zkt(a, 2)).IsTrue());
    EXPECT_TRUE(three.IsNotEqual(two).IsTrue());
    three.AppendBuffer(two);
    EXPECT_TRUE(three.IsEqual(five).IsTrue());

    BufferObj_Zkt filled = BufferObj_Zkt::FromFill(IntObj_Zkt(4), ByteObj_Zkt(BYTE{0xAA}));
    // Copying 3 bytes at offset 2 of a 4-byte buffer copies only the first two, 1 and 2.
    filled.CopyAt(IntObj_Zkt(2), a, IntObj_Zkt(3)); // only two bytes fit
    const BYTE want[4] = {0xAA, 0xAA, 1, 2};
    EXPECT_TRUE(filled.CompareAt(IntObj_Zkt(0), want, IntObj_Zkt(4)).IsTrue());
    // The same four bytes compared from offset 2 do not match.
    EXPECT_FALSE(filled.CompareAt(IntObj_Zkt(2), want, IntObj_Zkt(4)).IsTrue());
    // An offset equal to the size gives a null pointer.
    EXPECT_EQ(filled.GetDataAt(IntObj_Zkt(4)), nullptr);
    filled.Free();
    EXPECT_TRUE(filled.IsEmpty().IsTrue());
    EXPECT_EQ(filled.GetSize().GetValue(), 0);
    // A null pointer with size 0 builds an empty buffer.
    BufferObj_Zkt none(nullptr, IntObj_Zkt(0));
    EXPECT_TRUE(none.IsEmpty().IsTrue());
}

TEST(VecPtrObj, SortIsStableAscendingAndDescending) {
    IntObj_Zkt three(3), one(1), two(2), twoAgain(2);
    StringObj_Zkt text("x");
    struct Case {
        bool ascending;
        std::vector<LONG> expected; // payloads in order
    } cases[] = {{true, {20, 30, 40, 10}}, {false, {10, 30, 40, 20}}};
    for (const Case& c : cases) {
        // Payloads 10, 20, 30, 40 go with values 3, 1, 2, 2; the two 2s keep their order, 30
        // before 40, in both directions.
        VecPtrObj v;
        v.PushBack(&three, 10);
        v.PushBack(&one, 20);
        v.PushBack(&two, 30);
        v.PushBack(&twoAgain, 40);
        v.Sort(c.ascending);
        // Sorting resets the cursor to the first item.
        EXPECT_EQ(v.m_nCurrent, 0);
        std::vector<LONG> got;
        VecPtrItem item;
        // First and Next fill item, and a null pObj marks the end of the walk.
        for (v.First(item); item.pObj; v.Next(item))
            got.push_back(item.nData);
        EXPECT_EQ(got, c.expected);
    }
    // An object of another type compares as neither: it keeps its place
    // relative to the item before it.
    VecPtrObj mixed;
    mixed.PushBack(&three, 1);
    mixed.PushBack(&text, 2);
    mixed.PushBack(&one, 3);
    mixed.Sort(true);
    VecPtrItem item;
    EXPECT_EQ(mixed.GetAt(item, 0).nData, 3);
    EXPECT_EQ(mixed.GetAt(item, 1).nData, 1);
    EXPECT_EQ(mixed.GetAt(item, 2).nData, 2);
}

TEST(VecPtrObj, IndexRules) {
    IntObj_Zkt a(1), b(2), c(3);
    VecPtrObj v;
    // An index equal to the count appends, so 0 is valid on an empty vector.
    EXPECT_TRUE(v.InsertAt(0, &a, 1)) << "index = count appends";
    EXPECT_FALSE(v.InsertAt(2, &b, 2)) << "index = count + 1 fails";
    EXPECT_TRUE(v.InsertAt(0, &b, 2));
    // PushBack returns the new item's index; the order is now b, a, c.
    EXPECT_EQ(v.PushBack(&c, 3), 2);
    VecPtrItem item;
    EXPECT_EQ(v.GetAt(item, 0).pObj, &b);
    // An out-of-range index, high or negative, gives a null pointer and payload 0.
    EXPECT_EQ(v.GetAt(item, 3).pObj, nullptr);
    EXPECT_EQ(v.GetAt(item, -1).nData, 0);
    LONG index = -1;
    // Find matches object and payload together, so c with payload 4 is not found.
    EXPECT_TRUE(v.Find(&c, 3, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(v.Find(&c, 4, index));
    // Set needs an existing index; 3 equals the count and fails.
    EXPECT_TRUE(v.SetAt(1, &c, 9));
    EXPECT_FALSE(v.SetAt(3, &c, 9));
    // Removes the item matching c with payload 9, leaving b and c.
    EXPECT_TRUE(v.Remove(&c, 9));
    EXPECT_FALSE(v.RemoveAt(5));
    // RemoveAt(0) drops b, leaving one item.
    EXPECT_TRUE(v.RemoveAt(0));
    EXPECT_EQ(v.GetCount(), 1);
    // Next moves the cursor on by one from the single item, so the second call runs past the end.
    v.Next(item);
    v.Next(item);
    EXPECT_EQ(item.pObj, nullptr) << "past the end gives a null item";
    v.RemoveAll();
    EXPECT_EQ(v.GetCount(), 0);
}

} // namespace
