#include "analysis/rundata/QirMathKernel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

#include "analysis/rundata/QirMathTables.h"
#include "platform/ExecutableMemory.h"

namespace trelvo {

namespace {

// --- Registers and frame ------------------------------------------------------

// Vector registers: stack positions in 0..10, the scratch ones above.
constexpr int kBase = 11;    // a square's base when read from a channel
constexpr int kSquare = 12;  // a square (and the right operand made of it)
constexpr int kError = 13;   // the square's rounding error; a loaded right operand
constexpr int kTest = 14;    // the test for squares that need the library power; masks
constexpr int kNonZero = 15; // bases that are not zero
// Mask registers (AVX-512).
constexpr int kMask = 1, kMaskOther = 2;

// General registers. The kernel's state lives in registers a call keeps.
constexpr int kRsp = 4, kRbx = 3, kRbp = 5, kRdi = 7, kRsi = 6, kRdx = 2, kRcx = 1, kR8 = 8, kR9 = 9, kR10 = 10,
              kR12 = 12, kR13 = 13, kR14 = 14, kR15 = 15;
constexpr int kIndex = kRbx;  // sample index
constexpr int kInputs = kR12; // the input pointers
constexpr int kOut = kR13;
constexpr int kCount = kR14;
constexpr int kPool = kR15;
constexpr int kFix = kRbp; // the function that squares flagged lanes with the library power
constexpr int kScratch = kR9;

// The frame: the positions' registers saved around a call, then the bases and
// squares handed to it, 64 bytes each. 6 pushes + this keep calls 16-byte aligned.
constexpr std::int32_t kVectorSlot = 64;
constexpr std::int32_t kSpill = 0;
constexpr std::int32_t kHanded = kVectorSlot * static_cast<std::int32_t>(CQirMathKernel::kPositions);
constexpr std::int32_t kFrame = kHanded + 2 * kVectorSlot + 8;
static_assert((kFrame + 6 * 8 + 8) % 16 == 0);

// Fixed values of the pool, 64 bytes apart (see Build).
enum PoolEntry : std::size_t {
    kPoolAbs,       // 0x7FFFFFFF: absolute value
    kPoolExponent,  // 0x7F800000: a square's binade
    kPoolTieFactor, // binade times this: the error from which a square may not have the library's bits
    kPoolTiny,      // squares below this have an inexact error: always the library's
    kPoolZero,
    kPoolOne,
    kPoolHalf,
    kPoolFixed
};

// A square's error e = x*x - p (exact with a fused multiply-add for p >= kTiny)
// tells where the square lies between two floats: the squares the library may
// round its own way are those within 7109632 * 2^-32 units in the last place
// of p from half a unit, that is |e| >= 2140374016 * 2^-32 units, and a unit
// is p's binade times 2^-23.
constexpr float kTieFactor = 2140374016.0f * 0x1p-55f;
static_assert(kTieFactor * 0x1p47f == 8360836.0f); // exact: 24 bits
constexpr float kTiny = 0x1p-98f;                  // bases below 2^-49

// The kernel calls these for the rare groups of samples where a product may
// differ from the library power's square: lanes[0..16) hold the bases,
// lanes[16..32) the products, which get the library power's square for the
// lanes whose bit is set in flagged. The squares go back in one store of the
// kernel's width, which its load then takes without waiting for memory.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f"))) void SquareLanes16(float* lanes, unsigned flagged) {
    volatile float twoHeld = 2.0f; // the library power, not a product the compiler makes of it
    const float two = twoHeld;
    __m512 squares = _mm512_loadu_ps(lanes + CQirMathKernel::kMaxLanes);
    for (; flagged != 0; flagged &= flagged - 1) {
        const int l = std::countr_zero(flagged);
        squares = _mm512_mask_broadcastss_ps(squares, static_cast<__mmask16>(1u << l),
                                             _mm_set_ss(std::pow(lanes[l], two)));
    }
    _mm512_storeu_ps(lanes + CQirMathKernel::kMaxLanes, squares);
}

__attribute__((target("avx2"))) void SquareLanes8(float* lanes, unsigned flagged) {
    volatile float twoHeld = 2.0f;
    const float two = twoHeld;
    __m256 squares = _mm256_loadu_ps(lanes + CQirMathKernel::kMaxLanes);
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (; flagged != 0; flagged &= flagged - 1) {
        const int l = std::countr_zero(flagged);
        const __m256 lane = _mm256_castsi256_ps(_mm256_cmpeq_epi32(index, _mm256_set1_epi32(l)));
        squares = _mm256_blendv_ps(squares, _mm256_set1_ps(std::pow(lanes[l], two)), lane);
    }
    _mm256_storeu_ps(lanes + CQirMathKernel::kMaxLanes, squares);
}
#endif

using KernelFunction = void(const float* const* inputs, float* out, std::size_t count, const float* pool,
                            void (*fix)(float*, unsigned));

// --- Instruction encoding ------------------------------------------------------

struct Mem {
    int base = 0;
    int index = -1; // none
    int scale = 0;  // log2
    std::int32_t disp = 0;
};

class Assembler {
public:
    std::vector<std::uint8_t> bytes;
    bool evex = false; // vector instructions in AVX-512 form (512 bits), else AVX (256 bits)

    void Byte(unsigned b) { bytes.push_back(static_cast<std::uint8_t>(b)); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Byte((v >> (8 * i)) & 0xFFu);
    }
    std::size_t Here() const { return bytes.size(); }

    // A 32-bit displacement to fill in when its target is known.
    std::size_t Jump(std::initializer_list<unsigned> opcode) {
        for (unsigned b : opcode)
            Byte(b);
        U32(0);
        return Here() - 4;
    }
    void Bind(std::size_t field, std::size_t target) {
        const auto rel = static_cast<std::int32_t>(static_cast<std::int64_t>(target) -
                                                   static_cast<std::int64_t>(field + 4));
        const auto v = static_cast<std::uint32_t>(rel);
        for (std::size_t i = 0; i < 4; ++i)
            bytes[field + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFFu);
    }

    void ModRmReg(int reg, int rm) { Byte(0xC0u | static_cast<unsigned>((reg & 7) << 3 | (rm & 7))); }
    // scale: the factor one-byte displacements are counted in (AVX-512 full vectors: 64).
    void ModRmMem(int reg, const Mem& m, std::int32_t scale = 1) {
        const int baseLow = m.base & 7;
        int mod = 2;
        if (m.disp == 0 && baseLow != 5)
            mod = 0;
        else if (m.disp % scale == 0 && m.disp / scale >= -128 && m.disp / scale <= 127)
            mod = 1;
        if (m.index < 0 && baseLow != 4) {
            Byte(static_cast<unsigned>(mod << 6 | (reg & 7) << 3 | baseLow));
        } else {
            Byte(static_cast<unsigned>(mod << 6 | (reg & 7) << 3 | 4));
            const int index = m.index < 0 ? 4 : (m.index & 7);
            Byte(static_cast<unsigned>(m.scale << 6 | index << 3 | baseLow));
        }
        if (mod == 1) Byte(static_cast<unsigned>(m.disp / scale) & 0xFFu);
        if (mod == 2) U32(static_cast<std::uint32_t>(m.disp));
    }

    // The three-byte VEX prefix: map 1 = 0F, 2 = 0F38; pp 0 = none, 1 = 66; length 1 = 256 bits.
    void Vex(int map, int pp, int length, int reg, int vvvv, int x, int b) {
        Byte(0xC4);
        Byte(static_cast<unsigned>(((~reg >> 3) & 1) << 7 | ((~x >> 3) & 1) << 6 | ((~b >> 3) & 1) << 5 | map));
        Byte(static_cast<unsigned>(((~vvvv) & 15) << 3 | length << 2 | pp));
    }
    // One vector instruction: reg (the result, or a mask register), vvvv (the
    // first source) and rm (a register) or m (memory); under AVX-512, writing
    // only the lanes of mask (zeroing the others when asked).
    void Vector(unsigned opcode, int reg, int vvvv, int rm, const Mem* m, int map = 1, int pp = 0, int mask = 0,
                bool zeroing = false) {
        // X extends the index register, or (AVX-512) a register operand to 32 registers.
        const int x = m ? (m->index >= 0 ? m->index : 0) : (rm & 16) >> 1;
        const int b = m ? m->base : rm;
        if (!evex) {
            Vex(map, pp, 1, reg, vvvv, x, b);
        } else {
            Byte(0x62);
            Byte(static_cast<unsigned>(((~reg >> 3) & 1) << 7 | ((~x >> 3) & 1) << 6 | ((~b >> 3) & 1) << 5 |
                                       ((~reg >> 4) & 1) << 4 | map));
            Byte(static_cast<unsigned>(((~vvvv) & 15) << 3 | 1 << 2 | pp));
            Byte(static_cast<unsigned>((zeroing ? 1 : 0) << 7 | 2 << 5 | ((~vvvv >> 4) & 1) << 3 | mask));
        }
        Byte(opcode);
        if (m)
            ModRmMem(reg, *m, evex ? 64 : 1);
        else
            ModRmReg(reg, rm);
    }
    // Mask-register instructions (VEX form, 16-bit masks).
    void MaskOp(unsigned opcode, int length, int reg, int vvvv, int rm) {
        Vex(1, 0, length, reg, vvvv, 0, rm);
        Byte(opcode);
        ModRmReg(reg, rm);
    }

    // General registers (64-bit operand size when wide).
    void Rex(bool wide, int reg, int index, int base) {
        const unsigned rex = 0x40u | (wide ? 8u : 0u) |
                             static_cast<unsigned>(((reg >> 3) & 1) << 2 | ((index >> 3) & 1) << 1 | ((base >> 3) & 1));
        if (rex != 0x40u) Byte(rex);
    }
    void Push(int r) {
        Rex(false, 0, 0, r);
        Byte(0x50u + static_cast<unsigned>(r & 7));
    }
    void Pop(int r) {
        Rex(false, 0, 0, r);
        Byte(0x58u + static_cast<unsigned>(r & 7));
    }
    // op r/m, reg (opcode 0x89 mov, 0x85 test, 0x39 cmp, 0x31 xor).
    void RegReg(unsigned opcode, bool wide, int rm, int reg) {
        Rex(wide, reg, 0, rm);
        Byte(opcode);
        ModRmReg(reg, rm);
    }
    // op reg, [m] (opcode 0x8B mov, 0x8D lea), 64 bits.
    void RegMem(unsigned opcode, int reg, const Mem& m) {
        Rex(true, reg, m.index < 0 ? 0 : m.index, m.base);
        Byte(opcode);
        ModRmMem(reg, m);
    }
    // add (ext 0) or sub (ext 5) of a 32-bit immediate, 64 bits.
    void Immediate(int ext, int r, std::int32_t imm) {
        Rex(true, 0, 0, r);
        Byte(0x81);
        ModRmReg(ext, r);
        U32(static_cast<std::uint32_t>(imm));
    }
    void CallRegister(int r) {
        Rex(false, 0, 0, r);
        Byte(0xFF);
        ModRmReg(2, r);
    }
    void ZeroUpper() {
        Byte(0xC5);
        Byte(0xF8);
        Byte(0x77);
    }
};

// Vector opcodes (map 0F unless said).
constexpr unsigned kMovups = 0x10, kMovupsStore = 0x11, kMovaps = 0x28, kMovmskps = 0x50, kSqrtps = 0x51,
                   kAndps = 0x54, kAndnps = 0x55, kOrps = 0x56, kXorps = 0x57, kAddps = 0x58, kMulps = 0x59,
                   kSubps = 0x5C, kMinps = 0x5D, kDivps = 0x5E, kMaxps = 0x5F, kCmpps = 0xC2;
constexpr unsigned kFmsub231ps = 0xBA; // map 0F38, prefix 66
// Mask-register opcodes.
constexpr unsigned kKand = 0x41, kKor = 0x45, kKmovToGeneral = 0x93, kKortest = 0x98;
// Comparison predicates: ordered and quiet unless said.
constexpr unsigned kCmpEq = 0x00, kCmpLt = 0x11, kCmpLe = 0x12, kCmpNeUnordered = 0x04,
                   kCmpNltUnordered = 0x15, kCmpGe = 0x1D, kCmpGt = 0x1E;

// A value an operation reads: a register or memory.
struct Source {
    bool inRegister = true;
    int reg = 0;
    Mem mem;
};

// General registers holding the first channels' sample pointers (the rest are
// loaded into the scratch register at each read); calls lose them, so they
// are loaded again after one.
constexpr int kInputRegisters[] = {0 /* rax */, kRcx, kRdx, kRsi, kRdi, kR8, 11 /* r11 */};
// AVX-512 has 32 vector registers: the pool's values the kernel reads are
// held in the upper sixteen.
constexpr int kFirstValueRegister = 16, kValueRegisters = 16;

class KernelWriter {
public:
    KernelWriter(std::vector<float>& constants, std::size_t inputCount, bool wide)
        : m_constants(constants), m_inputCount(inputCount), m_wide(wide) {}

    // Written twice under AVX-512: the first time finds the values the
    // kernel reads, which the second holds in registers.
    bool Write(const std::vector<tagMATH_KERNEL_STEP>& steps, std::size_t result) {
        if (!WriteOnce(steps, result)) return false;
        if (!m_wide) return true;
        for (std::size_t k = 0; k < m_used.size() && k < kValueRegisters; ++k)
            m_valueRegister.emplace_back(m_used[k], kFirstValueRegister + static_cast<int>(k));
        return WriteOnce(steps, result);
    }

    std::vector<std::uint8_t>& Bytes() { return m_a.bytes; }
    std::size_t Lanes() const { return m_wide ? 16 : 8; }

private:
    // A group of squares some of which need the library power: handled out of the loop.
    struct Slow {
        std::size_t branch = 0; // the jump's field
        std::size_t back = 0;   // where the loop goes on
        int base = 0;           // the squares' bases
        int live = 0;           // positions holding values (0..live-1)
    };

    bool WriteOnce(const std::vector<tagMATH_KERNEL_STEP>& steps, std::size_t result) {
        m_a = Assembler{};
        m_a.evex = m_wide;
        m_slow.clear();
        m_used.clear();
        Assembler& a = m_a;
        for (int r : {kRbx, kRbp, kR12, kR13, kR14, kR15})
            a.Push(r);
        a.Immediate(5, kRsp, kFrame);
        a.RegReg(0x89, true, kInputs, kRdi);
        a.RegReg(0x89, true, kOut, kRsi);
        a.RegReg(0x89, true, kCount, kRdx);
        a.RegReg(0x89, true, kPool, kRcx);
        a.RegReg(0x89, true, kFix, kR8);
        LoadHeld();
        a.RegReg(0x31, false, kIndex, kIndex);
        a.RegReg(0x85, true, kCount, kCount);
        const std::size_t toEnd = a.Jump({0x0F, 0x84}); // jz
        while (a.Here() % 32 != 0)
            a.Byte(0x90);
        const std::size_t loop = a.Here();
        for (const tagMATH_KERNEL_STEP& step : steps)
            if (!WriteStep(step)) return false;
        if (result >= CQirMathKernel::kPositions) return false;
        const Mem out{kOut, kIndex, 2, 0};
        a.Vector(kMovupsStore, static_cast<int>(result), 0, 0, &out);
        a.Immediate(0, kIndex, static_cast<std::int32_t>(Lanes()));
        a.RegReg(0x39, true, kIndex, kCount);
        a.Bind(a.Jump({0x0F, 0x82}), loop); // jb
        a.Bind(toEnd, a.Here());
        a.ZeroUpper();
        a.Immediate(0, kRsp, kFrame);
        for (int r : {kR15, kR14, kR13, kR12, kRbp, kRbx})
            a.Pop(r);
        a.Byte(0xC3);
        for (const Slow& s : m_slow)
            WriteSlowPath(s);
        return true;
    }

    // The sample pointers and values held in registers (after the start and after each call).
    void LoadHeld() {
        for (std::size_t k = 0; k < m_inputCount && k < std::size(kInputRegisters); ++k)
            m_a.RegMem(0x8B, kInputRegisters[k], Mem{kInputs, -1, 0, static_cast<std::int32_t>(8 * k)});
        for (const auto& [entry, reg] : m_valueRegister)
            OpMem(kMovups, reg, 0, PoolAt(entry));
    }

    static Mem PoolAt(std::size_t entry) {
        return Mem{kPool, -1, 0, static_cast<std::int32_t>(sizeof(float) * CQirMathKernel::kMaxLanes * entry)};
    }
    // A pool value as an operand: its register when it has one.
    Source Pool(std::size_t entry) {
        if (std::find(m_used.begin(), m_used.end(), entry) == m_used.end()) m_used.push_back(entry);
        for (const auto& [e, reg] : m_valueRegister)
            if (e == entry) return InRegister(reg);
        return InMemory(PoolAt(entry));
    }
    std::size_t ConstantEntry(float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (std::size_t k = kPoolFixed; k < m_constants.size(); ++k)
            if (std::bit_cast<std::uint32_t>(m_constants[k]) == bits) return k;
        m_constants.push_back(value);
        return m_constants.size() - 1;
    }
    // The channel's samples at the current index.
    Mem InputAt(std::size_t input) {
        if (input < std::size(kInputRegisters)) return Mem{kInputRegisters[input], kIndex, 2, 0};
        m_a.RegMem(0x8B, kScratch, Mem{kInputs, -1, 0, static_cast<std::int32_t>(8 * input)});
        return Mem{kScratch, kIndex, 2, 0};
    }
    bool Valid(const tagMATH_KERNEL_OPERAND& o) const {
        if (o.kind == tagMATH_KERNEL_OPERAND::position) return o.index < CQirMathKernel::kPositions;
        if (o.kind == tagMATH_KERNEL_OPERAND::input) return o.index < m_inputCount;
        return !o.squared; // a square of a value is worked out before
    }

    // dst = op(src1, source)
    void Op(unsigned opcode, int dst, int src1, const Source& s, int mask = 0, bool zeroing = false) {
        m_a.Vector(opcode, dst, src1, s.reg, s.inRegister ? nullptr : &s.mem, 1, 0, mask, zeroing);
    }
    void OpMem(unsigned opcode, int dst, int src1, const Mem& m) { m_a.Vector(opcode, dst, src1, 0, &m); }
    void OpReg(unsigned opcode, int dst, int src1, int src2) { m_a.Vector(opcode, dst, src1, src2, nullptr); }
    // dst (a vector under AVX2, a mask under AVX-512) = src1 <predicate> source.
    void Compare(unsigned predicate, int dst, int src1, const Source& s) {
        Op(kCmpps, dst, src1, s);
        m_a.Byte(predicate);
    }
    static Source InRegister(int reg) { return Source{true, reg, {}}; }
    static Source InMemory(const Mem& m) { return Source{false, 0, m}; }

    // The operand's value (its square when squared); in a register when asked
    // (loaded into loadInto when it is in memory).
    Source Read(const tagMATH_KERNEL_OPERAND& o, bool needRegister, int loadInto) {
        if (o.squared) return InRegister(Square(o, m_live));
        if (o.kind == tagMATH_KERNEL_OPERAND::position) return InRegister(static_cast<int>(o.index));
        const Source s = o.kind == tagMATH_KERNEL_OPERAND::input ? InMemory(InputAt(o.index))
                                                                 : Pool(ConstantEntry(o.value));
        if (!needRegister || s.inRegister) return s;
        OpMem(kMovups, loadInto, 0, s.mem);
        return InRegister(loadInto);
    }

    // The square of the operand's value into kSquare, with the library power's
    // bits: the product, and the lanes whose product may differ squared again
    // by SquareLanes16 or SquareLanes8 out of the loop.
    int Square(const tagMATH_KERNEL_OPERAND& o, std::size_t live) {
        Assembler& a = m_a;
        int base = static_cast<int>(o.index);
        if (o.kind == tagMATH_KERNEL_OPERAND::input) {
            base = kBase;
            OpMem(kMovups, kBase, 0, InputAt(o.index));
        }
        OpReg(kMulps, kSquare, base, base);                       // p = x * x
        OpReg(kMovaps, kError, 0, kSquare);                       // e = p
        a.Vector(kFmsub231ps, kError, base, base, nullptr, 2, 1); // e = x * x - e, exact
        Op(kAndps, kError, kError, Pool(kPoolAbs));               // |e|
        Op(kAndps, kTest, kSquare, Pool(kPoolExponent));          // binade of p
        Op(kMulps, kTest, kTest, Pool(kPoolTieFactor));
        // Near halfway, NaN or overflow; or tiny; and not zero (zeros square
        // to +0 either way, and would otherwise always be taken out).
        if (m_wide) {
            Compare(kCmpNltUnordered, kMask, kError, InRegister(kTest));
            Compare(kCmpLt, kMaskOther, kSquare, Pool(kPoolTiny));
            a.MaskOp(kKor, 1, kMask, kMask, kMaskOther);
            Compare(kCmpNeUnordered, kMaskOther, base, Pool(kPoolZero));
            a.MaskOp(kKand, 1, kMask, kMask, kMaskOther);
            a.MaskOp(kKortest, 0, kMask, 0, kMask);
        } else {
            Compare(kCmpNltUnordered, kTest, kError, InRegister(kTest));
            Compare(kCmpLt, kError, kSquare, Pool(kPoolTiny));
            OpReg(kOrps, kTest, kTest, kError);
            Compare(kCmpNeUnordered, kNonZero, base, Pool(kPoolZero));
            OpReg(kAndps, kTest, kTest, kNonZero);
            OpReg(kMovmskps, kR10, 0, kTest);
            a.RegReg(0x85, false, kR10, kR10);
        }
        Slow s;
        s.branch = a.Jump({0x0F, 0x85}); // jnz
        s.back = a.Here();
        s.base = base;
        s.live = static_cast<int>(live);
        m_slow.push_back(s);
        return kSquare;
    }

    void WriteSlowPath(const Slow& s) {
        Assembler& a = m_a;
        a.Bind(s.branch, a.Here());
        if (m_wide) a.MaskOp(kKmovToGeneral, 0, kR10, 0, kMask);
        OpStore(s.base, kHanded);
        OpStore(kSquare, kHanded + kVectorSlot);
        for (int r = 0; r < s.live; ++r)
            OpStore(r, kSpill + kVectorSlot * r);
        a.RegMem(0x8D, kRdi, Mem{kRsp, -1, 0, kHanded});
        a.RegReg(0x89, false, kRsi, kR10);
        a.ZeroUpper(); // before ordinary code
        a.CallRegister(kFix);
        for (int r = 0; r < s.live; ++r)
            OpMem(kMovups, r, 0, Mem{kRsp, -1, 0, kSpill + kVectorSlot * r});
        OpMem(kMovups, kSquare, 0, Mem{kRsp, -1, 0, kHanded + kVectorSlot});
        LoadHeld();
        a.Bind(a.Jump({0xE9}), s.back);
    }
    void OpStore(int reg, std::int32_t offset) {
        const Mem m{kRsp, -1, 0, offset};
        m_a.Vector(kMovupsStore, reg, 0, 0, &m);
    }

    bool WriteStep(const tagMATH_KERNEL_STEP& step) {
        if (!CQirMathKernel::Builds(step) || step.result >= CQirMathKernel::kPositions || !Valid(step.a)) return false;
        const BYTE op = step.op;
        const bool unary = op == kMathOpSqrt || op == kMathOpAbs || op == kMathOpPow;
        if (!unary && !Valid(step.b)) return false;
        const int dst = static_cast<int>(step.result);
        // The positions below the result hold values, and so do the operands'
        // own (from the result's on) until the step has read them.
        m_live = std::min(CQirMathKernel::kPositions, step.result + (unary ? 1 : 2));
        if (op == kMathOpPow) {
            // A square; the operand is its base.
            tagMATH_KERNEL_OPERAND base = step.a;
            base.squared = true;
            OpReg(kMovaps, dst, 0, Square(base, m_live));
        } else if (unary) {
            const Source x = Read(step.a, op == kMathOpAbs, dst);
            if (op == kMathOpSqrt)
                Op(kSqrtps, dst, 0, x);
            else
                Op(kAndps, dst, x.reg, Pool(kPoolAbs));
        } else {
            tagMATH_KERNEL_OPERAND left = step.a, right = step.b;
            // A sum or product with a value on the left is the same with the
            // value on the right (the value is not NaN), where it can be read from memory.
            if ((op == kMathOpAdd || op == kMathOpMul) && left.kind == tagMATH_KERNEL_OPERAND::constant &&
                left.value == left.value && right.kind != tagMATH_KERNEL_OPERAND::constant)
                std::swap(left, right);
            Source l = Read(left, true, dst);
            // A square on the left moves out of the way of one on the right.
            if (l.reg == kSquare) {
                OpReg(kMovaps, dst, 0, kSquare);
                l = InRegister(dst);
            }
            if (!WriteBinary(op, dst, l.reg, right)) return false;
        }
        if (step.post == kMathOpSqrt)
            OpReg(kSqrtps, dst, 0, dst);
        else if (step.post == kMathOpAbs)
            Op(kAndps, dst, dst, Pool(kPoolAbs));
        return true;
    }

    // dst = op(left, right), left in a register.
    bool WriteBinary(BYTE op, int dst, int left, const tagMATH_KERNEL_OPERAND& right) {
        const int test = m_wide ? kMask : kTest;
        switch (op) {
        case kMathOpAdd:
            Op(kAddps, dst, left, Read(right, false, kError));
            return true;
        case kMathOpSub:
            Op(kSubps, dst, left, Read(right, false, kError));
            return true;
        case kMathOpMul:
            Op(kMulps, dst, left, Read(right, false, kError));
            return true;
        case kMathOpMed: // (a + b) * 0.5
            Op(kAddps, dst, left, Read(right, false, kError));
            Op(kMulps, dst, dst, Pool(kPoolHalf));
            return true;
        case kMathOpMin: // b > a ? a : b, which is the instruction's rule
            Op(kMinps, dst, left, Read(right, false, kError));
            return true;
        case kMathOpMax: // b < a ? a : b
            Op(kMaxps, dst, left, Read(right, false, kError));
            return true;
        case kMathOpDiv: { // b == 0 ? 0 : a / b
            if (right.kind == tagMATH_KERNEL_OPERAND::constant) {
                if (right.value == 0.0f)
                    OpReg(kXorps, dst, dst, dst);
                else
                    Op(kDivps, dst, left, Read(right, false, kError));
                return true;
            }
            const Source b = Read(right, true, kError);
            if (m_wide) {
                Compare(kCmpNeUnordered, kMask, b.reg, Pool(kPoolZero));
                Op(kDivps, dst, left, b, kMask, true);
            } else {
                OpReg(kDivps, dst, left, b.reg);
                Compare(kCmpEq, kTest, b.reg, Pool(kPoolZero));
                OpReg(kAndnps, dst, kTest, dst);
            }
            return true;
        }
        case kMathOpHighPass: // b < a ? a : 0
        case kMathOpLowPass:  // b > a ? a : 0
            Compare(op == kMathOpHighPass ? kCmpGt : kCmpLt, test, left, Read(right, false, kError));
            if (m_wide)
                Op(kMovaps, dst, 0, InRegister(left), kMask, true);
            else
                OpReg(kAndps, dst, left, kTest);
            return true;
        case kMathOpGT:
        case kMathOpGE:
        case kMathOpLT:
        case kMathOpLE:
        case kMathOpEQ:
        case kMathOpNE: {
            const unsigned predicate = op == kMathOpGT   ? kCmpGt
                                       : op == kMathOpGE ? kCmpGe
                                       : op == kMathOpLT ? kCmpLt
                                       : op == kMathOpLE ? kCmpLe
                                       : op == kMathOpEQ ? kCmpEq
                                                         : kCmpNeUnordered; // a == b ? 0 : 1
            if (m_wide) {
                Compare(predicate, kMask, left, Read(right, false, kError));
                Op(kMovups, dst, 0, Pool(kPoolOne), kMask, true);
            } else {
                Compare(predicate, dst, left, Read(right, false, kError));
                Op(kAndps, dst, dst, Pool(kPoolOne));
            }
            return true;
        }
        default:
            return false;
        }
    }

    Assembler m_a;
    std::vector<float>& m_constants;
    std::size_t m_inputCount;
    bool m_wide;
    std::vector<Slow> m_slow;
    std::size_t m_live = 0; // positions holding values at the step being written (0..m_live-1)
    std::vector<std::size_t> m_used;                            // pool entries read, in order
    std::vector<std::pair<std::size_t, int>> m_valueRegister; // pool entry -> register
};

// 16 lanes when the processor has AVX-512 (the instruction set the compiled
// loops use there), 8 with AVX2 and fused multiply-add, else 0; asked of the
// processor once.
std::size_t LanesFor(CQirMathKernel::Set set) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const std::size_t avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? std::size_t{8} : std::size_t{0};
    }();
    static const std::size_t widest = avx2 != 0 && __builtin_cpu_supports("x86-64-v4") ? 16 : avx2;
    return set == CQirMathKernel::Set::widest ? widest : avx2;
#else
    (void)set;
    return 0;
#endif
}

} // namespace

bool CQirMathKernel::Available(Set set) {
    return LanesFor(set) != 0;
}

bool CQirMathKernel::Builds(const tagMATH_KERNEL_STEP& step) {
    if (step.post != 0 && step.post != kMathOpSqrt && step.post != kMathOpAbs) return false;
    switch (step.op) {
    case kMathOpSqrt:
    case kMathOpAbs:
        return !step.a.squared;
    case kMathOpPow: // squares only
        return !step.a.squared && step.a.kind != tagMATH_KERNEL_OPERAND::constant &&
               step.b.kind == tagMATH_KERNEL_OPERAND::constant &&
               std::bit_cast<std::uint32_t>(step.b.value) == std::bit_cast<std::uint32_t>(2.0f);
    case kMathOpAdd:
    case kMathOpSub:
    case kMathOpMul:
    case kMathOpDiv:
    case kMathOpMin:
    case kMathOpMed:
    case kMathOpMax:
    case kMathOpHighPass:
    case kMathOpLowPass:
    case kMathOpGT:
    case kMathOpGE:
    case kMathOpLT:
    case kMathOpLE:
    case kMathOpEQ:
    case kMathOpNE:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<CQirMathKernel> CQirMathKernel::Build(const std::vector<tagMATH_KERNEL_STEP>& steps,
                                                      std::size_t result, std::size_t inputCount, Set set) {
    const std::size_t lanes = LanesFor(set);
    if (lanes == 0 || steps.empty()) return nullptr;
    std::vector<float> constants(kPoolFixed);
    constants[kPoolAbs] = std::bit_cast<float>(0x7FFFFFFFu);
    constants[kPoolExponent] = std::bit_cast<float>(0x7F800000u);
    constants[kPoolTieFactor] = kTieFactor;
    constants[kPoolTiny] = kTiny;
    constants[kPoolZero] = 0.0f;
    constants[kPoolOne] = 1.0f;
    constants[kPoolHalf] = 0.5f;
    KernelWriter writer(constants, inputCount, lanes == 16);
    if (!writer.Write(steps, result)) return nullptr;
    std::unique_ptr<CQirMathKernel> kernel(new CQirMathKernel());
    kernel->m_code = platform::ExecutableCode::Create(writer.Bytes());
    if (!kernel->m_code) return nullptr;
    kernel->m_lanes = lanes;
    kernel->m_pool.resize(constants.size());
    for (std::size_t k = 0; k < constants.size(); ++k)
        for (float& v : kernel->m_pool[k].v)
            v = constants[k];
    return kernel;
}

std::shared_ptr<const CQirMathKernel> CQirMathKernel::Find(const std::vector<tagMATH_KERNEL_STEP>& steps,
                                                           std::size_t result, std::size_t inputCount, Set set,
                                                           bool build) {
    // The key: every field that shapes the code, values by their bits.
    std::string key;
    auto put = [&key](std::uint64_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto putOperand = [&put](const tagMATH_KERNEL_OPERAND& o) {
        put(static_cast<std::uint64_t>(o.kind) | (o.squared ? 0x100u : 0u) |
            static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(o.value)) << 32);
        put(o.index);
    };
    put(static_cast<std::uint64_t>(set));
    put(result);
    put(inputCount);
    for (const tagMATH_KERNEL_STEP& step : steps) {
        put(static_cast<std::uint64_t>(step.op) | static_cast<std::uint64_t>(step.post) << 8);
        put(step.result);
        putOperand(step.a);
        putOperand(step.b);
    }
    static std::mutex mutex;
    static std::vector<std::pair<std::string, std::shared_ptr<const CQirMathKernel>>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [k, kernel] : cache)
        if (k == key) return kernel;
    if (!build) return nullptr;
    // Steps no kernel is built for are kept too (as none), so they are not tried again.
    std::shared_ptr<const CQirMathKernel> kernel = Build(steps, result, inputCount, set);
    if (cache.size() >= kCached) cache.erase(cache.begin());
    cache.emplace_back(std::move(key), kernel);
    return kernel;
}

CQirMathKernel::~CQirMathKernel() = default;

void CQirMathKernel::Run(const float* const* inputs, float* out, std::size_t count) const {
#if defined(__x86_64__) && defined(__GNUC__)
    m_code->Entry<KernelFunction>()(inputs, out, count - count % m_lanes, m_pool.front().v,
                                    m_lanes == 16 ? &SquareLanes16 : &SquareLanes8);
#else
    (void)inputs, (void)out, (void)count; // never built
#endif
}

} // namespace trelvo
