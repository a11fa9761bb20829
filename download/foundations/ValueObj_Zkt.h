#pragma once
// The framework's value objects: plain values (an integer, a boolean, a byte,
// a text, a byte buffer) behind one polymorphic root with a type id, a class
// name, a version, text and byte forms and an ordering. The grids sort their
// rows by them; the program's records derive from the same root.
//
// Operations that make a value return a new object; in-place operations
// return the object itself. Objects of different types are neither greater
// nor less than each other. Arithmetic wraps like the 32-bit (or 8-bit)
// machine types; a division by zero gives 0 instead of failing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace scarvon {

class IntObj_Zkt;
class BoolObj_Zkt;
class ByteObj_Zkt;
class BufferObj_Zkt;
class StringObj_Zkt;

// The version every class of this family reports: 2005-12-09 as YYMMDD in hex.
inline constexpr LONG kValueObjVersion = 0x51209;
// The only exception text of the framework.
inline constexpr char kIncompatibleObjectText[] = "Reference from not compatible object";

class BaseObj_Zkt {
public:
    virtual ~BaseObj_Zkt() = default;
    virtual IntObj_Zkt GetTypeId() const = 0;
    virtual IntObj_Zkt GetBaseTypeId() const = 0;
    virtual StringObj_Zkt GetClassName() const = 0;
    virtual IntObj_Zkt GetVersion() const = 0;
    virtual BaseObj_Zkt* GetThis() = 0;
    virtual void Prepare() {}
    virtual BufferObj_Zkt ToBuffer() const = 0;
    virtual StringObj_Zkt ToString() const = 0;
    virtual BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const = 0;
    virtual BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const = 0;
    virtual void Reset() = 0;

protected:
    BaseObj_Zkt() = default;
    BaseObj_Zkt(const BaseObj_Zkt&) = default;
    BaseObj_Zkt& operator=(const BaseObj_Zkt&) = default;
};

// The other object as T, after checking its type id; throws
// std::runtime_error(kIncompatibleObjectText) for another type.
template <class T> const T& CheckCompatible(const BaseObj_Zkt& other);

class BoolObj_Zkt : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 3;
    // The value stored unchanged (5 stays 5, which prints "False").
    explicit BoolObj_Zkt(LONG value = 0) : m_nValue(value) {}
    // 1 for any non-zero value, else 0.
    static BoolObj_Zkt FromFlag(LONG flag) { return BoolObj_Zkt(flag != 0 ? 1 : 0); }

    IntObj_Zkt GetTypeId() const override;
    IntObj_Zkt GetBaseTypeId() const override;
    StringObj_Zkt GetClassName() const override;
    IntObj_Zkt GetVersion() const override;
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override;
    StringObj_Zkt ToString() const override; // "True" for 1, else "False"
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override;
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override {}

    BoolObj_Zkt Not() const { return BoolObj_Zkt(m_nValue == 1 ? 0 : 1); }
    LONG GetValue() const { return m_nValue; }
    BoolObj_Zkt& Toggle();
    BoolObj_Zkt ToggleGetOld();
    void SetTrue() { m_nValue = 1; }
    void SetFalse() { m_nValue = 0; }
    // What the comparisons of the family give: value 1 means true.
    bool IsTrue() const { return m_nValue == 1; }

private:
    LONG m_nValue;
};

class IntObj_Zkt : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 1;
    IntObj_Zkt(LONG value = 0) : m_nValue(value) {} // NOLINT: an int is an IntObj_Zkt
    // The value of an IntObj_Zkt or BoolObj_Zkt; 0 for other objects.
    static IntObj_Zkt FromObject(const BaseObj_Zkt& other);
    // year * 372 + month * 31 + day: sorts in calendar order.
    static IntObj_Zkt FromDate(LONG year, LONG month, LONG day);
    // hours * 3600 + minutes * 60 + seconds; the fourth value is not used.
    static IntObj_Zkt FromTime(LONG hours, LONG minutes, LONG seconds, LONG unused = 0);

    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(kTypeId); }
    IntObj_Zkt GetBaseTypeId() const override { return IntObj_Zkt(1); }
    StringObj_Zkt GetClassName() const override;
    IntObj_Zkt GetVersion() const override { return IntObj_Zkt(kValueObjVersion); }
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override; // 4 bytes, least significant first
    StringObj_Zkt ToString() const override; // "%d"
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override;
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override {}

    IntObj_Zkt Add(const IntObj_Zkt& other) const;
    IntObj_Zkt Sub(const IntObj_Zkt& other) const;
    IntObj_Zkt Mul(const IntObj_Zkt& other) const;
    IntObj_Zkt Div(const IntObj_Zkt& other) const; // truncated; 0 for a divisor of 0
    IntObj_Zkt Mod(const IntObj_Zkt& other) const; // 0 for a divisor of 0
    IntObj_Zkt& AddAssign(const IntObj_Zkt& other);
    IntObj_Zkt& SubAssign(const IntObj_Zkt& other);
    IntObj_Zkt& MulAssign(const IntObj_Zkt& other);
    IntObj_Zkt& DivAssign(const IntObj_Zkt& other);
    IntObj_Zkt& ModAssign(const IntObj_Zkt& other);
    BoolObj_Zkt IsEqual(const IntObj_Zkt& other) const;
    BoolObj_Zkt IsNotEqual(const IntObj_Zkt& other) const;
    BoolObj_Zkt IsGreaterOrEqual(const IntObj_Zkt& other) const;
    BoolObj_Zkt IsLessOrEqual(const IntObj_Zkt& other) const;
    BoolObj_Zkt IsLessThan(const IntObj_Zkt& other) const;
    BoolObj_Zkt IsGreaterThan(const IntObj_Zkt& other) const;
    IntObj_Zkt PostIncrement();
    IntObj_Zkt& PreIncrement();
    IntObj_Zkt PostDecrement();
    IntObj_Zkt& PreDecrement();
    IntObj_Zkt FetchAdd(const IntObj_Zkt& other);
    IntObj_Zkt FetchSub(const IntObj_Zkt& other);

    LONG GetValue() const { return m_nValue; }
    // year = v / 372, month = (v % 372) / 31, day = (v % 372) % 31.
    void DecodeDate(LONG& year, LONG& month, LONG& day) const;
    // hours = v / 3600, minutes = (v % 3600) / 60, seconds = (v % 3600) % 60.
    void DecodeTime(LONG& hours, LONG& minutes, LONG& seconds) const;

private:
    LONG m_nValue;
};

class ByteObj_Zkt : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 4;
    ByteObj_Zkt(BYTE value = 0) : m_byValue(value) {} // NOLINT: a byte is a ByteObj_Zkt

    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(kTypeId); }
    IntObj_Zkt GetBaseTypeId() const override { return IntObj_Zkt(1); }
    StringObj_Zkt GetClassName() const override;
    IntObj_Zkt GetVersion() const override { return IntObj_Zkt(kValueObjVersion); }
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override; // the one byte
    StringObj_Zkt ToString() const override; // the byte as one character
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override;
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override { m_byValue = 0; }

    // 8-bit arithmetic; ordering, division and remainder unsigned.
    ByteObj_Zkt Add(const ByteObj_Zkt& other) const;
    ByteObj_Zkt Sub(const ByteObj_Zkt& other) const;
    ByteObj_Zkt Mul(const ByteObj_Zkt& other) const;
    ByteObj_Zkt Div(const ByteObj_Zkt& other) const;
    ByteObj_Zkt Mod(const ByteObj_Zkt& other) const;
    ByteObj_Zkt& AddAssign(const ByteObj_Zkt& other);
    ByteObj_Zkt& SubAssign(const ByteObj_Zkt& other);
    ByteObj_Zkt& MulAssign(const ByteObj_Zkt& other);
    ByteObj_Zkt& DivAssign(const ByteObj_Zkt& other);
    ByteObj_Zkt& ModAssign(const ByteObj_Zkt& other);
    BoolObj_Zkt IsEqual(const ByteObj_Zkt& other) const;
    BoolObj_Zkt IsNotEqual(const ByteObj_Zkt& other) const;
    BoolObj_Zkt IsGreaterOrEqual(const ByteObj_Zkt& other) const;
    BoolObj_Zkt IsLessOrEqual(const ByteObj_Zkt& other) const;
    BoolObj_Zkt IsLessThan(const ByteObj_Zkt& other) const;
    BoolObj_Zkt IsGreaterThan(const ByteObj_Zkt& other) const;
    ByteObj_Zkt PostIncrement();
    ByteObj_Zkt& PreIncrement();
    ByteObj_Zkt PostDecrement();
    ByteObj_Zkt& PreDecrement();
    ByteObj_Zkt FetchAdd(const ByteObj_Zkt& other);
    ByteObj_Zkt FetchSub(const ByteObj_Zkt& other);

    BYTE GetValue() const { return m_byValue; }
    BoolObj_Zkt AreBitsClear(BYTE mask) const;
    BoolObj_Zkt AnyBitSet(BYTE mask) const;
    // Keeps only the bits of the mask; gives the new value.
    ByteObj_Zkt MaskBits(BYTE mask);
    // Sets the bits of the mask; gives the mask.
    ByteObj_Zkt SetBits(BYTE mask);

private:
    BYTE m_byValue;
};

class StringObj_Zkt : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 6;
    StringObj_Zkt() = default;
    // A copy of a zero-terminated text (null gives the empty text); the
    // current character is its first.
    StringObj_Zkt(const char* text); // NOLINT: a text is a StringObj_Zkt
    explicit StringObj_Zkt(const std::string& text);
    StringObj_Zkt(const StringObj_Zkt& other);
    StringObj_Zkt& operator=(const StringObj_Zkt& other) = default;
    // One character, and the decimal text of an int ("%d").
    static StringObj_Zkt FromChar(char c);
    static StringObj_Zkt FromInt(LONG value);

    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(kTypeId); }
    IntObj_Zkt GetBaseTypeId() const override { return IntObj_Zkt(1); }
    StringObj_Zkt GetClassName() const override { return StringObj_Zkt("StringObj_Zkt"); }
    IntObj_Zkt GetVersion() const override { return IntObj_Zkt(kValueObjVersion); }
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override; // the characters, no terminator
    StringObj_Zkt ToString() const override { return *this; }
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override;
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override {}

    StringObj_Zkt Concat(const StringObj_Zkt& other) const;
    StringObj_Zkt& Append(const StringObj_Zkt& other);
    // Byte-wise, unsigned, case-sensitive; a prefix sorts before the longer text.
    BoolObj_Zkt IsEqual(const StringObj_Zkt& other) const;
    BoolObj_Zkt IsNotEqual(const StringObj_Zkt& other) const;
    BoolObj_Zkt IsLessOrEqual(const StringObj_Zkt& other) const;
    BoolObj_Zkt IsGreaterOrEqual(const StringObj_Zkt& other) const;
    BoolObj_Zkt IsLessThan(const StringObj_Zkt& other) const;
    BoolObj_Zkt IsGreaterThan(const StringObj_Zkt& other) const;
    // The character at index becomes the current one (index = length, or an
    // index outside the text, gives 0); gives a copy of it.
    ByteObj_Zkt GetChar(const IntObj_Zkt& index);
    IntObj_Zkt GetLength() const { return IntObj_Zkt(static_cast<LONG>(m_strText.size())); }
    BoolObj_Zkt IsEmpty() const { return BoolObj_Zkt::FromFlag(m_strText.empty()); }
    void Clear() { m_strText.clear(); }

    const std::string& GetText() const { return m_strText; }

private:
    // -1, 0 or 1 as bytes compare.
    int Compare(const StringObj_Zkt& other) const;

    std::string m_strText;
    ByteObj_Zkt m_current;
};

class BufferObj_Zkt : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 5;
    BufferObj_Zkt() = default;
    // size bytes, copied from block when it is given (zeros otherwise).
    BufferObj_Zkt(const BYTE* block, const IntObj_Zkt& size);
    // size bytes of fill.
    static BufferObj_Zkt FromFill(const IntObj_Zkt& size, const ByteObj_Zkt& fill);

    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(kTypeId); }
    IntObj_Zkt GetBaseTypeId() const override { return IntObj_Zkt(1); }
    StringObj_Zkt GetClassName() const override { return StringObj_Zkt("BufferObj_Zkt"); }
    IntObj_Zkt GetVersion() const override { return IntObj_Zkt(kValueObjVersion); }
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override { return *this; }
    StringObj_Zkt ToString() const override;                        // the bytes as characters
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override; // by size only
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override {}

    BufferObj_Zkt Concat(const BufferObj_Zkt& other) const;
    void AppendBuffer(const BufferObj_Zkt& other);
    BoolObj_Zkt IsEqual(const BufferObj_Zkt& other) const;
    BoolObj_Zkt IsNotEqual(const BufferObj_Zkt& other) const;
    // The byte at index becomes the current byte (0 for an index outside the
    // buffer, which leaves the current index); gives a copy of it.
    ByteObj_Zkt GetByte(const IntObj_Zkt& index);
    IntObj_Zkt GetSize() const { return m_size; }
    void Fill(const ByteObj_Zkt& value);
    BoolObj_Zkt IsEmpty() const { return BoolObj_Zkt::FromFlag(m_data.empty()); }
    // New storage of size zero bytes (none for a size of 0 or less).
    void Allocate(const IntObj_Zkt& size);
    void Free();
    // storage[offset + i] = source[i]; only what fits the storage is copied.
    void CopyAt(const IntObj_Zkt& offset, const BYTE* source, const IntObj_Zkt& count);
    static void CopyBytes(BYTE* destination, const BYTE* source, const IntObj_Zkt& count);
    // Address of storage[index]; null outside the storage.
    BYTE* GetDataAt(const IntObj_Zkt& index);
    BYTE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const BYTE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    // True when count bytes at offset equal bytes (false when they lie outside).
    BoolObj_Zkt CompareAt(const IntObj_Zkt& offset, const BYTE* bytes, const IntObj_Zkt& count) const;
    // True when the sizes are equal and so are the bytes.
    static BoolObj_Zkt CompareBytes(const BYTE* a, const BYTE* b, const IntObj_Zkt& sizeA,
                                    const IntObj_Zkt& sizeB);

private:
    void SetCurrentToStart();

    // The storage belongs to the buffer and goes with it.
    std::vector<BYTE> m_data;
    IntObj_Zkt m_size;
    IntObj_Zkt m_index;
    ByteObj_Zkt m_current;
};

} // namespace scarvon
