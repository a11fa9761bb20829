/*
 * Implements the value objects: wrapped 32-bit integers, yes/no values, bytes, strings and byte
 * buffers. Each can report its type id, class name and version, render itself as text and
 * serialize itself into a buffer. Comparisons through the base type first check that both objects
 * share a type id and give false otherwise; CheckCompatible verifies the id before casting and
 * throws on a mismatch. Integer arithmetic wraps as 32-bit two's complement, and division by zero
 * gives 0 instead of faulting. Strings and buffers keep a current byte that their character and
 * byte getters refresh.
 */
#include "download/foundations/ValueObj_Zkt.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "platform/ByteOrder.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

// 32-bit arithmetic that wraps like the machine type.
LONG Wrap(std::uint32_t v) {
    // Unsigned arithmetic wraps by definition where signed overflow would not; converting back
    // gives the two's-complement value, so 0x80000000 becomes INT_MIN.
    return static_cast<LONG>(v);
}
// Example: AddWrap(INT_MAX, 1) adds as unsigned to 0x80000000 and returns INT_MIN.
LONG AddWrap(LONG a, LONG b) {
    return Wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
LONG SubWrap(LONG a, LONG b) {
    return Wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
LONG MulWrap(LONG a, LONG b) {
    return Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
LONG DivWrap(LONG a, LONG b) {
    // A zero divisor returns 0 instead of trapping.
    if (b == 0) return 0;
    // INT_MIN / -1 overflows the type and traps on common hardware; the wrapped answer is INT_MIN
    // itself.
    if (a == INT_MIN && b == -1) return INT_MIN;
    return a / b;
}
LONG ModWrap(LONG a, LONG b) {
    // Any value divided by -1 leaves a remainder of 0, and returning early avoids INT_MIN % -1,
    // which overflows like the division.
    if (b == 0 || b == -1) return 0;
    return a % b;
}

BufferObj_Zkt BytesOf(const void* p, std::size_t n) {
    // The byte count is narrowed to LONG, and the buffer constructor copies that many bytes from
    // p.
    return BufferObj_Zkt(static_cast<const BYTE*>(p), IntObj_Zkt(static_cast<LONG>(n)));
}

BufferObj_Zkt LittleEndian32(LONG value) {
    BYTE bytes[4];
    // Writes the value low byte first, so 1 becomes the bytes 01 00 00 00 whatever the host's byte
    // order.
    platform::le::PutI32(bytes, 0, value);
    return BytesOf(bytes, 4);
}

bool SameType(const BaseObj_Zkt& self, const BaseObj_Zkt& other) {
    // Type identity is decided by the reported type ids alone.
    return self.GetTypeId().IsEqual(other.GetTypeId()).IsTrue();
}

} // namespace

template <class T> const T& CheckCompatible(const BaseObj_Zkt& other) {
    // Throws a runtime_error carrying kIncompatibleObjectText when the id differs; the downcast
    // happens only after that check.
    if (other.GetTypeId().GetValue() != T::kTypeId) throw std::runtime_error(kIncompatibleObjectText);
    return static_cast<const T&>(other);
}

// Explicit instantiations for the five value types, so that other translation units can call
// CheckCompatible while the template body stays here.
template const IntObj_Zkt& CheckCompatible<IntObj_Zkt>(const BaseObj_Zkt&);
template const BoolObj_Zkt& CheckCompatible<BoolObj_Zkt>(const BaseObj_Zkt&);
template const ByteObj_Zkt& CheckCompatible<ByteObj_Zkt>(const BaseObj_Zkt&);
template const StringObj_Zkt& CheckCompatible<StringObj_Zkt>(const BaseObj_Zkt&);
template const BufferObj_Zkt& CheckCompatible<BufferObj_Zkt>(const BaseObj_Zkt&);

// ---- BoolObj_Zkt ----

IntObj_Zkt BoolObj_Zkt::GetTypeId() const {
    return IntObj_Zkt(kTypeId);
}
IntObj_Zkt BoolObj_Zkt::GetBaseTypeId() const {
    return IntObj_Zkt(1);
}
StringObj_Zkt BoolObj_Zkt::GetClassName() const {
    return StringObj_Zkt("BoolObj_Zkt");
}
IntObj_Zkt BoolObj_Zkt::GetVersion() const {
    return IntObj_Zkt(kValueObjVersion);
}
BufferObj_Zkt BoolObj_Zkt::ToBuffer() const {
    // Serialized as a 4-byte little-endian integer, like IntObj_Zkt.
    return LittleEndian32(m_nValue);
}
StringObj_Zkt BoolObj_Zkt::ToString() const {
    // Only exactly 1 is true; any other stored value prints as False.
    return StringObj_Zkt(m_nValue == 1 ? "True" : "False");
}
BoolObj_Zkt BoolObj_Zkt::IsGreater(const BaseObj_Zkt& other) const {
    // A value of another type id compares as neither greater nor less: both calls return false.
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return FromFlag(m_nValue > CheckCompatible<BoolObj_Zkt>(other).m_nValue);
}
BoolObj_Zkt BoolObj_Zkt::IsLess(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return FromFlag(m_nValue < CheckCompatible<BoolObj_Zkt>(other).m_nValue);
}
BoolObj_Zkt& BoolObj_Zkt::Toggle() {
    // Any value other than 1 toggles to 1, so the result is always 0 or 1.
    m_nValue = m_nValue == 1 ? 0 : 1;
    return *this;
}
BoolObj_Zkt BoolObj_Zkt::ToggleGetOld() {
    BoolObj_Zkt old(*this);
    Toggle();
    return old;
}

// ---- IntObj_Zkt ----

IntObj_Zkt IntObj_Zkt::FromObject(const BaseObj_Zkt& other) {
    // Only integers and yes/no values convert; every other type id gives 0 instead of throwing.
    switch (other.GetTypeId().GetValue()) {
    case IntObj_Zkt::kTypeId:
        return IntObj_Zkt(CheckCompatible<IntObj_Zkt>(other).GetValue());
    case BoolObj_Zkt::kTypeId:
        return IntObj_Zkt(CheckCompatible<BoolObj_Zkt>(other).GetValue());
    default:
        return IntObj_Zkt(0);
    }
}
IntObj_Zkt IntObj_Zkt::FromDate(LONG year, LONG month, LONG day) {
    // Packs a date as year*372 + month*31 + day, where 372 is 12 slots of 31. For example,
    // 2024-03-15 gives 752928 + 93 + 15 = 753036, and DecodeDate reverses it.
    return IntObj_Zkt(AddWrap(AddWrap(MulWrap(year, 372), MulWrap(month, 31)), day));
}
IntObj_Zkt IntObj_Zkt::FromTime(LONG hours, LONG minutes, LONG seconds, LONG /*unused*/) {
    // Seconds since midnight: 1:02:03 gives 3600 + 120 + 3 = 3723. The fourth argument is ignored.
    return IntObj_Zkt(AddWrap(AddWrap(MulWrap(hours, 3600), MulWrap(minutes, 60)), seconds));
}
StringObj_Zkt IntObj_Zkt::GetClassName() const {
    return StringObj_Zkt("IntObj_Zkt");
}
BufferObj_Zkt IntObj_Zkt::ToBuffer() const {
    return LittleEndian32(m_nValue);
}
StringObj_Zkt IntObj_Zkt::ToString() const {
    return StringObj_Zkt::FromInt(m_nValue);
}
BoolObj_Zkt IntObj_Zkt::IsGreater(const BaseObj_Zkt& other) const {
    // As in the other classes, a different type id yields false, so a mismatch never reaches the
    // throwing CheckCompatible.
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return IsGreaterThan(CheckCompatible<IntObj_Zkt>(other));
}
BoolObj_Zkt IntObj_Zkt::IsLess(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return IsLessThan(CheckCompatible<IntObj_Zkt>(other));
}
IntObj_Zkt IntObj_Zkt::Add(const IntObj_Zkt& o) const {
    return IntObj_Zkt(AddWrap(m_nValue, o.m_nValue));
}
IntObj_Zkt IntObj_Zkt::Sub(const IntObj_Zkt& o) const {
    return IntObj_Zkt(SubWrap(m_nValue, o.m_nValue));
}
IntObj_Zkt IntObj_Zkt::Mul(const IntObj_Zkt& o) const {
    return IntObj_Zkt(MulWrap(m_nValue, o.m_nValue));
}
IntObj_Zkt IntObj_Zkt::Div(const IntObj_Zkt& o) const {
    return IntObj_Zkt(DivWrap(m_nValue, o.m_nValue));
}
IntObj_Zkt IntObj_Zkt::Mod(const IntObj_Zkt& o) const {
    return IntObj_Zkt(ModWrap(m_nValue, o.m_nValue));
}
IntObj_Zkt& IntObj_Zkt::AddAssign(const IntObj_Zkt& o) {
    return *this = Add(o);
}
IntObj_Zkt& IntObj_Zkt::SubAssign(const IntObj_Zkt& o) {
    return *this = Sub(o);
}
IntObj_Zkt& IntObj_Zkt::MulAssign(const IntObj_Zkt& o) {
    return *this = Mul(o);
}
IntObj_Zkt& IntObj_Zkt::DivAssign(const IntObj_Zkt& o) {
    return *this = Div(o);
}
IntObj_Zkt& IntObj_Zkt::ModAssign(const IntObj_Zkt& o) {
    return *this = Mod(o);
}
BoolObj_Zkt IntObj_Zkt::IsEqual(const IntObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_nValue == o.m_nValue);
}
BoolObj_Zkt IntObj_Zkt::IsNotEqual(const IntObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_nValue != o.m_nValue);
}
BoolObj_Zkt IntObj_Zkt::IsGreaterOrEqual(const IntObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_nValue >= o.m_nValue);
}
BoolObj_Zkt IntObj_Zkt::IsLessOrEqual(const IntObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_nValue <= o.m_nValue);
}
BoolObj_Zkt IntObj_Zkt::IsLessThan(const IntObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_nValue < o.m_nValue);
}
BoolObj_Zkt IntObj_Zkt::IsGreaterThan(const IntObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_nValue > o.m_nValue);
}
IntObj_Zkt IntObj_Zkt::PostIncrement() {
    IntObj_Zkt old(*this);
    // The increment wraps, so INT_MAX steps to INT_MIN.
    m_nValue = AddWrap(m_nValue, 1);
    return old;
}
IntObj_Zkt& IntObj_Zkt::PreIncrement() {
    m_nValue = AddWrap(m_nValue, 1);
    return *this;
}
IntObj_Zkt IntObj_Zkt::PostDecrement() {
    IntObj_Zkt old(*this);
    m_nValue = SubWrap(m_nValue, 1);
    return old;
}
IntObj_Zkt& IntObj_Zkt::PreDecrement() {
    m_nValue = SubWrap(m_nValue, 1);
    return *this;
}
IntObj_Zkt IntObj_Zkt::FetchAdd(const IntObj_Zkt& o) {
    // Returns the value from before the addition, in the manner of a fetch-and-add.
    IntObj_Zkt old(*this);
    AddAssign(o);
    return old;
}
IntObj_Zkt IntObj_Zkt::FetchSub(const IntObj_Zkt& o) {
    IntObj_Zkt old(*this);
    SubAssign(o);
    return old;
}
void IntObj_Zkt::DecodeDate(LONG& year, LONG& month, LONG& day) const {
    // Integer division truncates toward zero, so a negative packed value decodes into negative
    // parts.
    year = m_nValue / 372;
    month = (m_nValue % 372) / 31;
    day = (m_nValue % 372) % 31;
}
void IntObj_Zkt::DecodeTime(LONG& hours, LONG& minutes, LONG& seconds) const {
    // 3723 decodes as 1 hour, 123 / 60 = 2 minutes and 3 seconds; hours have no upper bound, so
    // 90000 gives 25.
    hours = m_nValue / 3600;
    minutes = (m_nValue % 3600) / 60;
    seconds = (m_nValue % 3600) % 60;
}

// ---- ByteObj_Zkt ----

StringObj_Zkt ByteObj_Zkt::GetClassName() const {
    return StringObj_Zkt("ByteObj_Zkt");
}
BufferObj_Zkt ByteObj_Zkt::ToBuffer() const {
    // A single raw byte, unlike the 4-byte integer forms.
    return BytesOf(&m_byValue, 1);
}
StringObj_Zkt ByteObj_Zkt::ToString() const {
    // The byte becomes a one-character string, not its decimal digits.
    return StringObj_Zkt::FromChar(static_cast<char>(m_byValue));
}
BoolObj_Zkt ByteObj_Zkt::IsGreater(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return IsGreaterThan(CheckCompatible<ByteObj_Zkt>(other));
}
BoolObj_Zkt ByteObj_Zkt::IsLess(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return IsLessThan(CheckCompatible<ByteObj_Zkt>(other));
}
ByteObj_Zkt ByteObj_Zkt::Add(const ByteObj_Zkt& o) const {
    // Byte arithmetic is done in int and truncated back, so 200 + 100 gives 44.
    return ByteObj_Zkt(static_cast<BYTE>(m_byValue + o.m_byValue));
}
ByteObj_Zkt ByteObj_Zkt::Sub(const ByteObj_Zkt& o) const {
    // Example: 10 - 20 truncates to 246.
    return ByteObj_Zkt(static_cast<BYTE>(m_byValue - o.m_byValue));
}
ByteObj_Zkt ByteObj_Zkt::Mul(const ByteObj_Zkt& o) const {
    return ByteObj_Zkt(static_cast<BYTE>(m_byValue * o.m_byValue));
}
ByteObj_Zkt ByteObj_Zkt::Div(const ByteObj_Zkt& o) const {
    // A zero divisor gives 0, in both Div and Mod.
    return ByteObj_Zkt(o.m_byValue == 0 ? 0 : static_cast<BYTE>(m_byValue / o.m_byValue));
}
ByteObj_Zkt ByteObj_Zkt::Mod(const ByteObj_Zkt& o) const {
    return ByteObj_Zkt(o.m_byValue == 0 ? 0 : static_cast<BYTE>(m_byValue % o.m_byValue));
}
ByteObj_Zkt& ByteObj_Zkt::AddAssign(const ByteObj_Zkt& o) {
    return *this = Add(o);
}
ByteObj_Zkt& ByteObj_Zkt::SubAssign(const ByteObj_Zkt& o) {
    return *this = Sub(o);
}
ByteObj_Zkt& ByteObj_Zkt::MulAssign(const ByteObj_Zkt& o) {
    return *this = Mul(o);
}
ByteObj_Zkt& ByteObj_Zkt::DivAssign(const ByteObj_Zkt& o) {
    return *this = Div(o);
}
ByteObj_Zkt& ByteObj_Zkt::ModAssign(const ByteObj_Zkt& o) {
    return *this = Mod(o);
}
BoolObj_Zkt ByteObj_Zkt::IsEqual(const ByteObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_byValue == o.m_byValue);
}
BoolObj_Zkt ByteObj_Zkt::IsNotEqual(const ByteObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_byValue != o.m_byValue);
}
BoolObj_Zkt ByteObj_Zkt::IsGreaterOrEqual(const ByteObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_byValue >= o.m_byValue);
}
BoolObj_Zkt ByteObj_Zkt::IsLessOrEqual(const ByteObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_byValue <= o.m_byValue);
}
BoolObj_Zkt ByteObj_Zkt::IsLessThan(const ByteObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_byValue < o.m_byValue);
}
BoolObj_Zkt ByteObj_Zkt::IsGreaterThan(const ByteObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(m_byValue > o.m_byValue);
}
ByteObj_Zkt ByteObj_Zkt::PostIncrement() {
    ByteObj_Zkt old(*this);
    // Incrementing 255 wraps to 0 under unsigned byte arithmetic.
    ++m_byValue;
    return old;
}
ByteObj_Zkt& ByteObj_Zkt::PreIncrement() {
    ++m_byValue;
    return *this;
}
ByteObj_Zkt ByteObj_Zkt::PostDecrement() {
    ByteObj_Zkt old(*this);
    --m_byValue;
    return old;
}
ByteObj_Zkt& ByteObj_Zkt::PreDecrement() {
    --m_byValue;
    return *this;
}
ByteObj_Zkt ByteObj_Zkt::FetchAdd(const ByteObj_Zkt& o) {
    ByteObj_Zkt old(*this);
    AddAssign(o);
    return old;
}
ByteObj_Zkt ByteObj_Zkt::FetchSub(const ByteObj_Zkt& o) {
    ByteObj_Zkt old(*this);
    SubAssign(o);
    return old;
}
BoolObj_Zkt ByteObj_Zkt::AreBitsClear(BYTE mask) const {
    return BoolObj_Zkt::FromFlag((m_byValue & mask) == 0);
}
BoolObj_Zkt ByteObj_Zkt::AnyBitSet(BYTE mask) const {
    return BoolObj_Zkt::FromFlag((m_byValue & mask) != 0);
}
ByteObj_Zkt ByteObj_Zkt::MaskBits(BYTE mask) {
    // Keeps only the mask's bits and returns the changed value.
    m_byValue = static_cast<BYTE>(m_byValue & mask);
    return *this;
}
ByteObj_Zkt ByteObj_Zkt::SetBits(BYTE mask) {
    m_byValue = static_cast<BYTE>(m_byValue | mask);
    // Unlike MaskBits, this returns the mask, not the new value.
    return ByteObj_Zkt(mask);
}

// ---- StringObj_Zkt ----

StringObj_Zkt::StringObj_Zkt(const char* text) : m_strText(text ? text : "") {
    // The current byte starts at the first character, or at 0 for an empty text; a null pointer
    // counts as empty.
    m_current = ByteObj_Zkt(m_strText.empty() ? 0 : static_cast<BYTE>(m_strText[0]));
}
StringObj_Zkt::StringObj_Zkt(const std::string& text) : m_strText(text) {
    m_current = ByteObj_Zkt(m_strText.empty() ? 0 : static_cast<BYTE>(m_strText[0]));
}
StringObj_Zkt::StringObj_Zkt(const StringObj_Zkt& other) : BaseObj_Zkt(other), m_strText(other.m_strText) {
    // A copy resets the current byte to the first character instead of taking over the source's
    // position.
    m_current = ByteObj_Zkt(m_strText.empty() ? 0 : static_cast<BYTE>(m_strText[0]));
}
StringObj_Zkt StringObj_Zkt::FromChar(char c) {
    // Unlike the text constructors, this does not set m_current from the new text.
    StringObj_Zkt s;
    s.m_strText.assign(1, c);
    return s;
}
StringObj_Zkt StringObj_Zkt::FromInt(LONG value) {
    StringObj_Zkt s;
    // Plain decimal, with a leading minus for negative values.
    s.m_strText = platform::Format("%d", value);
    return s;
}
BufferObj_Zkt StringObj_Zkt::ToBuffer() const {
    return BytesOf(m_strText.data(), m_strText.size());
}
// Bytes compare as unsigned values, so a byte of 200 sorts after 'z'. When one text is a prefix of
// the other, the shorter one is less, so "ab" comes before "abc".
int StringObj_Zkt::Compare(const StringObj_Zkt& other) const {
    const std::size_t n = std::min(m_strText.size(), other.m_strText.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(m_strText[i]);
        const auto b = static_cast<unsigned char>(other.m_strText[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (m_strText.size() == other.m_strText.size()) return 0;
    return m_strText.size() < other.m_strText.size() ? -1 : 1;
}
BoolObj_Zkt StringObj_Zkt::IsGreater(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return IsGreaterThan(CheckCompatible<StringObj_Zkt>(other));
}
BoolObj_Zkt StringObj_Zkt::IsLess(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return IsLessThan(CheckCompatible<StringObj_Zkt>(other));
}
StringObj_Zkt StringObj_Zkt::Concat(const StringObj_Zkt& other) const {
    // Builds a new object from the joined text, so its current byte is the first character.
    return StringObj_Zkt(m_strText + other.m_strText);
}
StringObj_Zkt& StringObj_Zkt::Append(const StringObj_Zkt& other) {
    // Appends in place and leaves the current byte as it was.
    m_strText += other.m_strText;
    return *this;
}
BoolObj_Zkt StringObj_Zkt::IsEqual(const StringObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(Compare(o) == 0);
}
BoolObj_Zkt StringObj_Zkt::IsNotEqual(const StringObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(Compare(o) != 0);
}
BoolObj_Zkt StringObj_Zkt::IsLessOrEqual(const StringObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(Compare(o) <= 0);
}
BoolObj_Zkt StringObj_Zkt::IsGreaterOrEqual(const StringObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(Compare(o) >= 0);
}
BoolObj_Zkt StringObj_Zkt::IsLessThan(const StringObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(Compare(o) < 0);
}
BoolObj_Zkt StringObj_Zkt::IsGreaterThan(const StringObj_Zkt& o) const {
    return BoolObj_Zkt::FromFlag(Compare(o) > 0);
}
ByteObj_Zkt StringObj_Zkt::GetChar(const IntObj_Zkt& index) {
    const LONG i = index.GetValue();
    // An index outside the text yields 0 and also stores 0 as the current byte.
    m_current = ByteObj_Zkt(i >= 0 && static_cast<std::size_t>(i) < m_strText.size()
                                ? static_cast<BYTE>(m_strText[static_cast<std::size_t>(i)])
                                : 0);
    return m_current;
}

// ---- BufferObj_Zkt ----

BufferObj_Zkt::BufferObj_Zkt(const BYTE* block, const IntObj_Zkt& size) {
    Allocate(size);
    // Allocate sizes the buffer from size: with a null block the bytes stay zero, and with a size
    // of zero or less the buffer stays empty.
    if (block && !m_data.empty()) std::memcpy(m_data.data(), block, m_data.size());
    SetCurrentToStart();
}
BufferObj_Zkt BufferObj_Zkt::FromFill(const IntObj_Zkt& size, const ByteObj_Zkt& fill) {
    BufferObj_Zkt b;
    b.Allocate(size);
    b.Fill(fill);
    b.SetCurrentToStart();
    return b;
}
void BufferObj_Zkt::SetCurrentToStart() {
    m_index = IntObj_Zkt(0);
    m_current = ByteObj_Zkt(m_data.empty() ? 0 : m_data[0]);
}
StringObj_Zkt BufferObj_Zkt::ToString() const {
    // Each byte becomes one character, embedded zero bytes included.
    return StringObj_Zkt(std::string(m_data.begin(), m_data.end()));
}
BoolObj_Zkt BufferObj_Zkt::IsGreater(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    // Buffers order by size alone, never by content.
    return m_size.IsGreaterThan(CheckCompatible<BufferObj_Zkt>(other).m_size);
}
BoolObj_Zkt BufferObj_Zkt::IsLess(const BaseObj_Zkt& other) const {
    if (!SameType(*this, other)) return BoolObj_Zkt(0);
    return m_size.IsLessThan(CheckCompatible<BufferObj_Zkt>(other).m_size);
}
BufferObj_Zkt BufferObj_Zkt::Concat(const BufferObj_Zkt& other) const {
    BufferObj_Zkt out;
    // Allocates room for both sizes together, then copies this buffer's bytes followed by the
    // other's.
    out.Allocate(IntObj_Zkt(static_cast<LONG>(m_data.size() + other.m_data.size())));
    std::copy(m_data.begin(), m_data.end(), out.m_data.begin());
    std::copy(other.m_data.begin(), other.m_data.end(),
              out.m_data.begin() + static_cast<std::ptrdiff_t>(m_data.size()));
    out.SetCurrentToStart();
    return out;
}
void BufferObj_Zkt::AppendBuffer(const BufferObj_Zkt& other) {
    *this = Concat(other);
}
BoolObj_Zkt BufferObj_Zkt::IsEqual(const BufferObj_Zkt& other) const {
    // Equal only when both the recorded sizes and the bytes match; two empty buffers are equal.
    return CompareBytes(GetData(), other.GetData(), m_size, other.m_size);
}
BoolObj_Zkt BufferObj_Zkt::IsNotEqual(const BufferObj_Zkt& other) const {
    return IsEqual(other).Not();
}
ByteObj_Zkt BufferObj_Zkt::GetByte(const IntObj_Zkt& index) {
    const LONG i = index.GetValue();
    // An index out of range returns 0 and leaves both the index and the current byte unchanged,
    // unlike StringObj_Zkt::GetChar.
    if (i < 0 || static_cast<std::size_t>(i) >= m_data.size()) return ByteObj_Zkt(0);
    m_index = index;
    m_current = ByteObj_Zkt(m_data[static_cast<std::size_t>(i)]);
    return m_current;
}
void BufferObj_Zkt::Fill(const ByteObj_Zkt& value) {
    std::fill(m_data.begin(), m_data.end(), value.GetValue());
}
void BufferObj_Zkt::Allocate(const IntObj_Zkt& size) {
    // Free always runs first, so a size of zero or less leaves an empty buffer of size 0.
    Free();
    if (size.GetValue() > 0) {
        m_data.assign(static_cast<std::size_t>(size.GetValue()), 0);
        m_size = size;
    }
}
void BufferObj_Zkt::Free() {
    m_data.clear();
    // shrink_to_fit asks for the storage to be released, not only the contents.
    m_data.shrink_to_fit();
    m_size = IntObj_Zkt(0);
    SetCurrentToStart();
}
void BufferObj_Zkt::CopyAt(const IntObj_Zkt& offset, const BYTE* source, const IntObj_Zkt& count) {
    const LONG off = offset.GetValue();
    const LONG n = count.GetValue();
    // A null source, a count below 1 or an offset outside the buffer copies nothing.
    if (!source || n <= 0 || off < 0 || static_cast<std::size_t>(off) >= m_data.size()) return;
    // Copies only what fits before the end: 10 bytes at offset 6 of an 8-byte buffer copy 2.
    const std::size_t fits =
        std::min<std::size_t>(static_cast<std::size_t>(n), m_data.size() - static_cast<std::size_t>(off));
    // memmove allows source to point into this buffer's own storage.
    std::memmove(m_data.data() + off, source, fits);
}
void BufferObj_Zkt::CopyBytes(BYTE* destination, const BYTE* source, const IntObj_Zkt& count) {
    if (!destination || !source || count.GetValue() <= 0) return;
    // The caller must supply count valid bytes at both pointers; memmove tolerates the two ranges
    // overlapping.
    std::memmove(destination, source, static_cast<std::size_t>(count.GetValue()));
}
BYTE* BufferObj_Zkt::GetDataAt(const IntObj_Zkt& index) {
    const LONG i = index.GetValue();
    // Returns null for an index outside the data, which includes every index of an empty buffer.
    if (i < 0 || static_cast<std::size_t>(i) >= m_data.size()) return nullptr;
    return m_data.data() + i;
}
BoolObj_Zkt BufferObj_Zkt::CompareAt(const IntObj_Zkt& offset, const BYTE* bytes,
                                     const IntObj_Zkt& count) const {
    const LONG off = offset.GetValue();
    const LONG n = count.GetValue();
    // False when the count is negative or the compared range would pass the end of the data.
    if (!bytes || off < 0 || n < 0 ||
        static_cast<std::size_t>(off) + static_cast<std::size_t>(n) > m_data.size())
        return BoolObj_Zkt(0);
    // A zero count inside the data matches without reading any bytes.
    return BoolObj_Zkt::FromFlag(n == 0 ||
                                 std::memcmp(m_data.data() + off, bytes, static_cast<std::size_t>(n)) == 0);
}
BoolObj_Zkt BufferObj_Zkt::CompareBytes(const BYTE* a, const BYTE* b, const IntObj_Zkt& sizeA,
                                        const IntObj_Zkt& sizeB) {
    // Different sizes never match, whatever the bytes.
    if (sizeA.GetValue() != sizeB.GetValue()) return BoolObj_Zkt(0);
    const LONG n = sizeA.GetValue();
    // A size of zero or less matches before the pointers are looked at.
    if (n <= 0) return BoolObj_Zkt(1);
    // With a positive size, a null pointer matches only another null pointer.
    if (!a || !b) return BoolObj_Zkt::FromFlag(a == b);
    return BoolObj_Zkt::FromFlag(std::memcmp(a, b, static_cast<std::size_t>(n)) == 0);
}

} // namespace scarvon
