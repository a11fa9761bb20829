#include "analysis/rundata/QirMathEvaluator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "analysis/rundata/QirMathRun.h"
#include "analysis/rundata/SignalConditioning.h"
#include "platform/ByteOrder.h"

namespace trelvo {

namespace {

float BitsToFloat(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Truncates toward zero into a 32-bit integer; out-of-range values saturate, NaN gives 0.
std::int32_t ToInt32(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

// Walks a program by instruction lengths; fn(opcode, offset) for each whole
// instruction before the first opcode of 52 or more.
template <typename Fn> void WalkProgram(const std::vector<BYTE>& program, Fn fn) {
    std::size_t pc = 0;
    while (pc < program.size()) {
        const BYTE op = program[pc];
        const BYTE length = MathInstructionLength(op);
        if (length == 0 || pc + length > program.size()) return;
        if (!fn(op, pc)) return;
        pc += length;
    }
}

} // namespace

// --- Program inspection -------------------------------------------------------

int CQirMathEvaluator::FindPassCount(const std::vector<BYTE>& program) {
    int passes = 1;
    WalkProgram(program, [&](BYTE op, std::size_t) {
        if (op == kMathOpGear) passes = 3;
        if (op == kMathOpSlip) passes = 2;
        return passes == 1;
    });
    return passes;
}

bool CQirMathEvaluator::UsesVehicleFunctions(const std::vector<BYTE>& program) {
    bool found = false;
    WalkProgram(program, [&](BYTE op, std::size_t) {
        found = op >= kMathOpBikeAngle && op <= kMathOpBikeCornRad;
        return !found;
    });
    return found;
}

// --- Inputs -------------------------------------------------------------------

void CQirMathEvaluator::Resample(const float* in, std::size_t inCount, LONG inPeriodMs, float* out,
                                 std::size_t outCount, LONG outPeriodMs) {
    if (!out || outCount == 0) return;
    if (!in || inCount == 0 || inPeriodMs <= 0 || outPeriodMs <= 0) {
        std::fill(out, out + outCount, 0.0f);
        return;
    }
    const std::int64_t e = inPeriodMs;
    const std::int64_t f = outPeriodMs;
    std::size_t written = 0;
    if (e == f) {
        written = std::min(inCount, outCount);
        std::copy(in, in + written, out);
    } else if (f < e) {
        std::int64_t intervalEnd = 0;
        std::int64_t targetTime = 0;
        for (std::size_t i = 0; i + 1 < inCount && written < outCount; ++i) {
            const float d = in[i + 1] - in[i];
            intervalEnd += e;
            for (std::int64_t o = 0; targetTime < intervalEnd && written < outCount; ++o) {
                out[written++] = in[i] + static_cast<float>(f * o) * d / static_cast<float>(e);
                targetTime += f;
            }
        }
    } else if (outCount >= 2) {
        std::int64_t targetEnd = 0;
        std::int64_t inputTime = 0;
        std::size_t k = 0;
        for (std::size_t j = 0; j + 1 < outCount; ++j) {
            targetEnd += f;
            float sum = 0.0f;
            std::size_t taken = 0;
            while (inputTime < targetEnd && k < inCount) {
                sum += in[k++];
                ++taken;
                inputTime += e;
            }
            if (taken == 0) break; // the input has ended
            out[written++] = sum / static_cast<float>(taken);
        }
    }
    float hold = in[0];
    if (written > 0) hold = f < e ? in[inCount - 1] : out[written - 1];
    std::fill(out + written, out + outCount, hold);
}

void CQirMathEvaluator::SmoothMovingAverage3(std::vector<float>& values) {
    // The channel conditioning's moving average, three samples wide.
    const int window = 3;
    SmoothChannel(values.data(), values.size(), kSmoothMovingAverage, &window);
}

int CQirMathEvaluator::PrepareInputs(const IQirMathRun& run, std::vector<tagMATH_INPUT>& inputs) {
    inputs.clear();
    WalkProgram(m_program, [&](BYTE op, std::size_t pc) {
        if (op == kMathOpLoadRaw || op == kMathOpLoadInput || op == kMathOpLoadMath) {
            const int channel = platform::le::U16(m_program.data(), pc + 2);
            std::size_t slot = 0;
            while (slot < inputs.size() && inputs[slot].channel != channel)
                ++slot;
            if (slot == inputs.size()) inputs.push_back(tagMATH_INPUT{channel, {}});
            platform::le::PutU16(m_program.data(), pc + 2, static_cast<std::uint16_t>(slot));
        }
        return true;
    });
    const int channels = run.GetChannelCount();
    // The vehicle functions smooth their inputs in place, so those always get a copy.
    const bool smoothed = UsesVehicleFunctions(m_program);
    for (tagMATH_INPUT& input : inputs) {
        if (input.channel >= channels) return -1;
        const LONG e = run.GetSamplePeriodMs(input.channel);
        const float* source = run.GetSamples(input.channel);
        const std::size_t available = run.GetSampleCount(input.channel);
        const std::uint64_t start = e > 0 ? m_firstLapStart / static_cast<std::uint64_t>(e) : 0;
        if (!smoothed && e == m_periodMs && source && input.channel != m_target && start <= available &&
            available - start >= m_count) {
            input.data = source + start; // read in place
            continue;
        }
        input.values.resize(m_count);
        input.data = input.values.data();
        if (e <= 0 || !source || start >= available) {
            std::fill(input.values.begin(), input.values.end(), 0.0f);
            continue;
        }
        Resample(source + start, available - static_cast<std::size_t>(start), e, input.values.data(), m_count,
                 m_periodMs);
    }
    return static_cast<int>(inputs.size());
}

// --- Operations ---------------------------------------------------------------

namespace {

// Operands an opcode pops; every opcode from 4 on pushes one result.
std::size_t Arity(BYTE op) {
    switch (op) {
    case kMathOpBandPass:
    case kMathOpIf:
        return 3;
    case kMathOpGear:
        return 4;
    case kMathOpTime:
        return 0;
    default:
        if (op >= kMathOpAdd && op <= kMathOpPow) return 2;
        if (op >= kMathOpSqrt && op <= kMathOpLapInteg) return 1;
        if (op == kMathOpNot) return 1;
        if (op >= kMathOpMin) return 2;
        return 0; // no-operations and loads
    }
}

bool IsUnary(BYTE op) {
    return (op >= kMathOpSqrt && op <= kMathOpAbs) || op == kMathOpNot;
}

bool IsPlainBinary(BYTE op) {
    return (op >= kMathOpAdd && op <= kMathOpPow) || (op >= kMathOpMin && op <= kMathOpLowPass) ||
           (op >= kMathOpBitAnd && op <= kMathOpBitXor) || (op >= kMathOpGT && op <= kMathOpNE) ||
           op == kMathOpAtan2;
}

float Unary(BYTE op, float x) {
    switch (op) {
    case kMathOpSqrt:
        return std::sqrt(x);
    case kMathOpExp:
        return std::exp(x);
    case kMathOpLog:
        return std::log10(x);
    case kMathOpLn:
        return std::log(x);
    case kMathOpSin:
        return std::sin(x);
    case kMathOpCos:
        return std::cos(x);
    case kMathOpTan:
        return std::tan(x);
    case kMathOpAsin:
        return std::asin(x);
    case kMathOpAcos:
        return std::acos(x);
    case kMathOpAtan:
        return std::atan(x);
    case kMathOpAbs:
        return std::fabs(x);
    case kMathOpNot:
        return static_cast<float>(~ToInt32(x)); // on the value truncated to 32 bits
    default:
        return 0.0f;
    }
}

// Two-operand operations: a is the left operand (popped second), b the right one.
float Binary(BYTE op, float a, float b) {
    switch (op) {
    case kMathOpAdd:
        return a + b;
    case kMathOpSub:
        return a - b;
    case kMathOpMul:
        return a * b;
    case kMathOpDiv:
        return b == 0.0f ? 0.0f : a / b;
    case kMathOpPow:
        return std::pow(a, b);
    case kMathOpMin:
        return b > a ? a : b;
    case kMathOpMed:
        return (a + b) * 0.5f;
    case kMathOpMax:
        return b < a ? a : b;
    case kMathOpHighPass:
        return b < a ? a : 0.0f;
    case kMathOpLowPass:
        return b > a ? a : 0.0f;
    // Bit functions work on the operands truncated to 32-bit integers.
    case kMathOpBitAnd:
        return static_cast<float>(ToInt32(a) & ToInt32(b));
    case kMathOpBitOr:
        return static_cast<float>(ToInt32(a) | ToInt32(b));
    case kMathOpBitXor:
        return static_cast<float>(ToInt32(a) ^ ToInt32(b));
    case kMathOpGT:
        return a > b ? 1.0f : 0.0f;
    case kMathOpGE:
        return a >= b ? 1.0f : 0.0f;
    case kMathOpLT:
        return a < b ? 1.0f : 0.0f;
    case kMathOpLE:
        return a <= b ? 1.0f : 0.0f;
    case kMathOpEQ:
        return a == b ? 1.0f : 0.0f;
    case kMathOpNE:
        return a == b ? 0.0f : 1.0f;
    case kMathOpAtan2:
        return std::atan2(b, a); // the angle of the point (a, b)
    default:
        return 0.0f;
    }
}

float BandPass(float x, float lo, float hi) {
    return lo < x && x < hi ? x : 0.0f;
}
float If(float c, float t, float f) {
    return c != 0.0f ? t : f;
}

} // namespace

float CQirMathEvaluator::Deriv(std::size_t slot, float x) {
    float& h = m_derivHistory[slot];
    const float r = (x - h) / m_dt;
    h = x;
    return r;
}

float CQirMathEvaluator::Bike(BYTE op, float speed, float gyro) const {
    const double v = Imperial() ? speed * 1.609344 / 3.6 : speed / 3.6;
    const double w = gyro * 6.28 / 360;
    double r = 0.0;
    if (op == kMathOpBikeAccLat) {
        r = v * w / 9.806;
    } else if (op == kMathOpBikeCornRad) {
        // No yaw rate: the vehicle goes straight; 0 stands for "no corner".
        if (w != 0.0) r = Imperial() ? v / w / 0.3048 : v / w;
    } else {
        const double g = v * w / 9.806;
        const double theta = std::atan(g) * 360 / 6.28;
        const double m = std::fabs(theta);
        const double p = 2.339e-7 * std::pow(m, 5) - 5.105e-5 * std::pow(m, 4) + 0.003449 * std::pow(m, 3) -
                         0.06548 * m * m + 0.6076 * m;
        r = theta > 0 ? p : -p;
        if (r > 70.0) r = 70.0;
        if (r < -70.0) r = -70.0;
    }
    return static_cast<float>(r);
}

float CQirMathEvaluator::Slip(std::size_t slot, float rpm, float speed, std::size_t sample) {
    float& mean = m_slipMean[slot];
    if (m_pass == 0) {
        const float r = (rpm > 100.0f && speed > 0.1f) ? rpm / speed : 0.0f;
        const float i = static_cast<float>(sample);
        mean = (mean * i + r) / (i + 1.0f);
        return r;
    }
    return speed > 0.1f && mean > 0.0f ? rpm / speed / mean : 0.0f;
}

float CQirMathEvaluator::Gear(std::size_t o, float rpm, float speed, float lowN, float highN) {
    const float r = (rpm > 1500.0f && speed > 7.0f) ? speed / rpm : 0.0f;
    if (m_pass == 0) {
        if (r < m_gearLowRatio[o]) m_gearLowRatio[o] = r;
        if (r > m_gearHighRatio[o]) m_gearHighRatio[o] = r;
        m_gearLowN[o] = ToInt32(lowN);
        m_gearHighN[o] = ToInt32(highN);
        return r;
    }
    if (m_pass == 1) {
        // Without a range of ratios there is no bin; a ratio at (or, after the
        // inputs were smoothed again, beyond) either end goes to the end bin.
        const float lo = m_gearLowRatio[o], hi = m_gearHighRatio[o];
        if (hi > lo) {
            const float pos = 50.0f * (r - lo) / (hi - lo);
            if (!std::isnan(pos)) {
                const float clamped = std::clamp(pos, 0.0f, static_cast<float>(kGearBins - 1));
                ++m_gearHistogram[o][static_cast<std::size_t>(clamped)];
            }
        }
        return r;
    }
    const std::int64_t span =
        std::min<std::int64_t>(static_cast<std::int64_t>(m_gearHighN[o]) - m_gearLowN[o], kGearSpanMax);
    std::int64_t gear = m_gearLowN[o];
    const std::array<float, kGearRatios>& t = m_gearRatios[o];
    for (std::int64_t k = 0; k < span; ++k) {
        if (!(r >= (t[static_cast<std::size_t>(k)] + t[static_cast<std::size_t>(k + 1)]) / 2.0f)) break;
        ++gear;
    }
    return static_cast<float>(gear);
}

// --- The sample-by-sample machine ---------------------------------------------

bool CQirMathEvaluator::ExecuteInstruction(BYTE opcode, const BYTE* ins,
                                           const std::vector<tagMATH_INPUT>& inputs) {
    float a = 0, b = 0, c = 0, d = 0;
    if (IsPlainBinary(opcode)) return Pop(b) && Pop(a) && Push(Binary(opcode, a, b));
    if (IsUnary(opcode)) return Pop(a) && Push(Unary(opcode, a));
    switch (opcode) {
    case kMathOpNop:
    case kMathOpStoreRaw:
    case kMathOpStoreInput:
    case kMathOpStoreMath:
        return true;
    case kMathOpLoadImmediate: {
        const std::uint32_t v = platform::le::U32(ins, 2);
        return Push(ins[1] == 0 ? static_cast<float>(static_cast<std::int32_t>(v)) : BitsToFloat(v));
    }
    case kMathOpLoadConstant: {
        const WORD i = platform::le::U16(ins, 2);
        if (!m_constants || i >= m_constants->size()) return false;
        return Push((*m_constants)[i].Value());
    }
    case kMathOpLoadRaw:
    case kMathOpLoadInput:
    case kMathOpLoadMath: {
        const WORD i = platform::le::U16(ins, 2);
        if (i >= inputs.size() || m_sample >= m_count) return false;
        return Push(inputs[i].data[m_sample]);
    }
    case kMathOpBandPass:
        return Pop(c) && Pop(b) && Pop(a) && Push(BandPass(a, b, c));
    case kMathOpIf:
        return Pop(c) && Pop(b) && Pop(a) && Push(If(a, b, c));
    case kMathOpDeriv:
        if (m_nDeriv >= kSlots || !Pop(a)) return false;
        return Push(Deriv(m_nDeriv++, a));
    case kMathOpInteg:
    case kMathOpLapInteg: {
        std::size_t& n = opcode == kMathOpInteg ? m_nInteg : m_nLapInteg;
        if (n >= kSlots || !Pop(a)) return false;
        float& s = (opcode == kMathOpInteg ? m_integ : m_lapInteg)[n++];
        const float r = s;
        s = s + m_dt * a;
        return Push(r);
    }
    case kMathOpTime: {
        if (m_nTime >= kSlots) return false;
        float& s = m_time[m_nTime++];
        const float r = s;
        s = s + m_dt;
        return Push(r);
    }
    case kMathOpBikeAngle:
    case kMathOpBikeAccLat:
    case kMathOpBikeCornRad:
        return Pop(b) && Pop(a) && Push(Bike(opcode, a, b));
    case kMathOpSlip:
        if (m_nSlip >= kSlots || !(Pop(b) && Pop(a))) return false;
        return Push(Slip(m_nSlip++, a, b, m_sample));
    case kMathOpGear:
        if (m_nGear >= kSlots || !(Pop(d) && Pop(c) && Pop(b) && Pop(a))) return false;
        return Push(Gear(m_nGear++, a, b, c, d));
    default:
        return false;
    }
}

bool CQirMathEvaluator::AdvanceLap(std::size_t sample, std::size_t* lap, std::uint64_t* lapEnd) const {
    // Sample i covers the time up to the first lap's start + (i + 1) periods.
    if (*lap + 1 < m_laps.size() && *lapEnd < m_firstLapStart + static_cast<std::uint64_t>(sample + 1) *
                                                                    static_cast<std::uint64_t>(m_periodMs)) {
        *lapEnd = m_laps[++*lap].endMs;
        return true;
    }
    return false;
}

void CQirMathEvaluator::RunSamples(float* out, const std::vector<tagMATH_INPUT>& inputs) {
    std::size_t lap = 0;
    std::uint64_t lapEnd = m_laps.empty() ? 0 : m_laps[0].endMs;
    const BYTE* program = m_program.data();
    const std::size_t length = m_program.size();
    for (std::size_t i = 0; i < m_count; ++i) {
        if (AdvanceLap(i, &lap, &lapEnd)) {
            m_lapInteg.fill(0.0f);
            m_time.fill(0.0f);
        }
        m_nDeriv = m_nInteg = m_nLapInteg = m_nTime = m_nSlip = m_nGear = 0;
        m_sample = i;
        // Every sample starts from an empty stack, so a failed instruction
        // cannot leave operands behind for the next one.
        m_depth = 0;
        std::size_t pc = 0;
        bool failed = false;
        while (pc < length) {
            const BYTE op = program[pc];
            const BYTE size = MathInstructionLength(op);
            if (size == 0) break; // an opcode of 52 or more ends the program
            if (pc + size > length || !ExecuteInstruction(op, program + pc, inputs)) {
                failed = true;
                break;
            }
            pc += size;
        }
        // A program that failed part-way has no result: the sample keeps its value.
        if (!failed && m_depth > 0) out[i] = m_stack[--m_depth];
    }
}

// --- The block machine --------------------------------------------------------
//
// A program has no jumps, so the stack depth at each instruction, the occurrence
// slot of each stateful function and any failure are the same for every sample.
// Decode settles them once; then each instruction runs over a block of samples.

void CQirMathEvaluator::MakeSquare(Operand& operand) {
    // The power instruction as it was: base and exponent from this position on.
    Step step;
    step.op = kMathOpPow;
    step.depth = operand.depth + 2;
    step.args[0] = operand;
    step.args[0].squared = false;
    step.args[1].kind = Operand::constant;
    step.args[1].value = 2.0f;
    m_steps.push_back(step);
    operand = Operand{};
    operand.depth = step.depth - 2;
}

bool CQirMathEvaluator::FusesPost() const {
    // A plain operation without one yet, other than a power to a constant
    // exponent (which has loops of its own).
    if (m_steps.empty()) return false;
    const Step& last = m_steps.back();
    if (last.post != 0 || !(IsUnary(last.op) || IsPlainBinary(last.op))) return false;
    return !(last.op == kMathOpPow && last.args[1].kind == Operand::constant);
}

bool CQirMathEvaluator::Decode(const std::vector<tagMATH_INPUT>& inputs) {
    m_steps.clear();
    m_powerMemos.clear();
    m_programFails = false;
    m_usesLaps = false;
    m_finalDepth = 0;
    m_result = Operand{};
    // Where each stack position's operand is: loads only name a channel or a
    // value, and pure operations on values alone become values themselves.
    std::array<Operand, kStackCapacity + 1> stack{};
    std::size_t depth = 0, deepest = 0;
    std::size_t occurrences[6] = {0, 0, 0, 0, 0, 0};
    std::size_t pc = 0;
    while (pc < m_program.size()) {
        const BYTE op = m_program[pc];
        const BYTE length = MathInstructionLength(op);
        if (length == 0) break;
        if (pc + length > m_program.size()) return m_programFails = true, false;
        Step step;
        step.op = op;
        step.depth = depth;
        Operand loaded;
        loaded.depth = depth;
        if (op == kMathOpLoadImmediate) {
            const std::uint32_t v = platform::le::U32(m_program.data(), pc + 2);
            loaded.kind = Operand::constant;
            loaded.value =
                m_program[pc + 1] == 0 ? static_cast<float>(static_cast<std::int32_t>(v)) : BitsToFloat(v);
        } else if (op == kMathOpLoadConstant) {
            const WORD index = platform::le::U16(m_program.data(), pc + 2);
            if (!m_constants || index >= m_constants->size()) return m_programFails = true, false;
            loaded.kind = Operand::constant;
            loaded.value = (*m_constants)[index].Value();
        } else if (op >= kMathOpLoadRaw && op <= kMathOpLoadMath) {
            loaded.kind = Operand::input;
            loaded.index = platform::le::U16(m_program.data(), pc + 2);
            if (loaded.index >= inputs.size()) return m_programFails = true, false;
        }
        int kind = -1;
        switch (op) {
        case kMathOpDeriv:
            kind = 0;
            break;
        case kMathOpInteg:
            kind = 1;
            break;
        case kMathOpLapInteg:
            kind = 2;
            break;
        case kMathOpTime:
            kind = 3;
            break;
        case kMathOpSlip:
            kind = 4;
            break;
        case kMathOpGear:
            kind = 5;
            break;
        default:
            break;
        }
        if (kind >= 0) {
            step.slot = occurrences[kind]++;
            if (step.slot >= kSlots) return m_programFails = true, false;
        }
        const std::size_t pops = Arity(op);
        if (depth < pops) return m_programFails = true, false;
        depth = depth - pops + (op >= kMathOpLoadImmediate ? 1 : 0);
        if (depth > kStackCapacity) return m_programFails = true, false;
        deepest = std::max(deepest, depth);
        pc += length;
        if (op < kMathOpLoadImmediate) continue; // no operation
        if (op <= kMathOpLoadMath) {
            stack[depth - 1] = loaded;
            continue;
        }
        // Squares wait for the operation that reads them; one that cannot
        // square in its own pass gets them made first.
        const bool squaresOperands = ((op >= kMathOpAdd && op <= kMathOpDiv) || op == kMathOpMin ||
                                      op == kMathOpMax) &&
                                     stack[step.depth - 2].kind != Operand::constant;
        for (std::size_t k = 0; k < pops; ++k)
            if (stack[step.depth - pops + k].squared && !squaresOperands)
                MakeSquare(stack[step.depth - pops + k]);
        for (std::size_t k = 0; k < pops; ++k)
            step.args[k] = stack[step.depth - pops + k];
        Operand result;
        result.depth = depth - 1;
        const bool pure = IsUnary(op) || IsPlainBinary(op);
        bool allValues = pure;
        for (std::size_t k = 0; k < pops; ++k)
            allValues = allValues && step.args[k].kind == Operand::constant;
        if (op == kMathOpLapInteg || op == kMathOpTime) m_usesLaps = true;
        if (op == kMathOpPow && !allValues && step.args[1].kind == Operand::constant &&
            std::bit_cast<std::uint32_t>(step.args[1].value) == std::bit_cast<std::uint32_t>(2.0f)) {
            // A square: left for the operation that reads it.
            result = step.args[0];
            result.squared = true;
        } else if (allValues) {
            // The same value at every sample: worked out once.
            result.kind = Operand::constant;
            result.value = pops == 1 ? Unary(op, step.args[0].value)
                                     : Binary(op, step.args[0].value, step.args[1].value);
        } else if ((op == kMathOpSqrt || op == kMathOpAbs) && step.args[0].kind == Operand::block &&
                   FusesPost()) {
            // A block on top of the stack is the last step's result (every
            // later push would still lie above it): applied in that step's pass.
            m_steps.back().post = op;
        } else {
            m_steps.push_back(step);
        }
        stack[depth - 1] = result;
    }
    m_finalDepth = depth;
    if (depth > 0 && stack[depth - 1].squared) MakeSquare(stack[depth - 1]);
    if (depth > 0) m_result = stack[depth - 1];
    m_blocks.assign(deepest * kBlock, 0.0f);
    return true;
}

const float* CQirMathEvaluator::OperandData(const Operand& operand, std::size_t first,
                                            const std::vector<tagMATH_INPUT>& inputs) {
    if (operand.kind == Operand::input) return inputs[operand.index].data + first;
    return BlockAt(operand.depth, first);
}

namespace {

// Element-wise loops of the block machine. a may be r itself (the result goes
// where the first operand was); the other operands never overlap r. Written
// apart so that each one vectorises; g is applied to each result in the same
// pass (a fused square root or absolute value, or nothing).
template <class F, class G> void Map1(float* r, const float* a, std::size_t n, F f, G g) {
    if (a == r) {
        for (std::size_t j = 0; j < n; ++j)
            r[j] = g(f(r[j]));
    } else {
        for (std::size_t j = 0; j < n; ++j)
            r[j] = g(f(a[j]));
    }
}

template <class F, class G> void Map2(float* r, const float* a, const float* b, std::size_t n, F f, G g) {
    if (a == r) {
        for (std::size_t j = 0; j < n; ++j)
            r[j] = g(f(r[j], b[j]));
    } else {
        for (std::size_t j = 0; j < n; ++j)
            r[j] = g(f(a[j], b[j]));
    }
}

template <class F, class G> void Map2Value(float* r, const float* a, float b, std::size_t n, F f, G g) {
    if (a == r) {
        for (std::size_t j = 0; j < n; ++j)
            r[j] = g(f(r[j], b));
    } else {
        for (std::size_t j = 0; j < n; ++j)
            r[j] = g(f(a[j], b));
    }
}

template <class F, class G> void MapValue2(float* r, float a, const float* b, std::size_t n, F f, G g) {
    for (std::size_t j = 0; j < n; ++j)
        r[j] = g(f(a, b[j]));
}

// Calls fn with the element function of a two-operand operation.
template <class Fn> void WithBinary(BYTE op, Fn fn) {
    switch (op) {
    case kMathOpAdd:
        return fn([](float a, float b) { return a + b; });
    case kMathOpSub:
        return fn([](float a, float b) { return a - b; });
    case kMathOpMul:
        return fn([](float a, float b) { return a * b; });
    case kMathOpDiv:
        return fn([](float a, float b) { return b == 0.0f ? 0.0f : a / b; });
    case kMathOpMin:
        return fn([](float a, float b) { return b > a ? a : b; });
    case kMathOpMax:
        return fn([](float a, float b) { return b < a ? a : b; });
    default:
        return fn([op](float a, float b) { return Binary(op, a, b); });
    }
}

template <class Fn> void WithUnary(BYTE op, Fn fn) {
    switch (op) {
    case kMathOpSqrt:
        return fn([](float x) { return std::sqrt(x); });
    case kMathOpAbs:
        return fn([](float x) { return std::fabs(x); });
    default:
        return fn([op](float x) { return Unary(op, x); });
    }
}

// The function applied after an operation in its pass: 0 for none.
template <class Fn> void WithPost(BYTE post, Fn fn) {
    switch (post) {
    case kMathOpSqrt:
        return fn([](float x) { return std::sqrt(x); });
    case kMathOpAbs:
        return fn([](float x) { return std::fabs(x); });
    default:
        return fn([](float x) { return x; });
    }
}

// Built for AVX-512, AVX2 and any x86-64 processor, chosen at load time. Each
// element is one IEEE operation (or a library call) in single precision,
// contraction off: every build gives the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FENNO_MATH_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), flatten))
#else
#define FENNO_MATH_CLONES
#endif

// One pure operation over n samples: r = post(op(a)) or r = post(op(a, b)),
// where a or b is a value for every sample when its pointer is null.
FENNO_MATH_CLONES void RunPureBlock(BYTE op, BYTE post, float* r, const float* a, float av, const float* b,
                                    float bv, std::size_t n) {
    WithPost(post, [&](auto g) {
        if (IsUnary(op)) {
            WithUnary(op, [&](auto f) { Map1(r, a, n, f, g); });
            return;
        }
        WithBinary(op, [&](auto f) {
            if (!a)
                MapValue2(r, av, b, n, f, g);
            else if (!b)
                Map2Value(r, a, bv, n, f, g);
            else
                Map2(r, a, b, n, f, g);
        });
    });
}

// Squares without the library power (see SquareSamples): 1 where the product
// may not have the library power's bits.
inline std::uint32_t SquareNeedsPower(float x);

// r = post(op(a', b')) where a' and b' are a and b squared when SquareA and
// SquareB say so (b is bv at every sample when null), each square with the
// library power's bits: the products in the pass, and the few samples whose
// product may differ computed again with the library power.
template <bool SquareA, bool SquareB>
void RunSquaresBlock(BYTE op, BYTE post, float* r, const float* a, const float* b, float bv, std::size_t n) {
    constexpr std::size_t kChunk = 256;
    std::array<float, kChunk> results;
    std::array<std::uint8_t, kChunk> odd;
    WithPost(post, [&](auto g) {
        WithBinary(op, [&](auto f) {
            for (std::size_t first = 0; first < n; first += kChunk) {
                const std::size_t count = std::min(kChunk, n - first);
                const float* x = a + first;
                const float* y = b ? b + first : nullptr;
                // In place, the results wait until the odd samples were read again.
                float* to = r == a ? results.data() : r + first;
                // The pass, with the right operand read by load(j): a loop
                // without branches, so that it vectorises.
                auto pass = [&](auto load) {
                    std::uint32_t anyOdd = 0;
                    for (std::size_t j = 0; j < count; ++j) {
                        const float u = x[j];
                        const float v = load(j);
                        const std::uint32_t flag =
                            (SquareA ? SquareNeedsPower(u) : 0u) | (SquareB ? SquareNeedsPower(v) : 0u);
                        odd[j] = static_cast<std::uint8_t>(flag);
                        anyOdd |= flag;
                        to[j] = g(f(SquareA ? u * u : u, SquareB ? v * v : v));
                    }
                    return anyOdd;
                };
                const std::uint32_t anyOdd =
                    y ? pass([y](std::size_t j) { return y[j]; }) : pass([bv](std::size_t) { return bv; });
                if (anyOdd) {
                    volatile float twoHeld = 2.0f; // the library power, not a product the compiler makes of it
                    const float two = twoHeld;
                    for (std::size_t group = 0; group < count; group += 8) {
                        std::uint64_t w = 0;
                        std::memcpy(&w, odd.data() + group, std::min<std::size_t>(8, count - group));
                        for (; w != 0; w &= w - 1) {
                            const std::size_t j = group + static_cast<std::size_t>(std::countr_zero(w)) / 8;
                            const float u = x[j];
                            const float v = y ? y[j] : bv;
                            to[j] = g(f(SquareA ? std::pow(u, two) : u, SquareB ? std::pow(v, two) : v));
                        }
                    }
                }
                if (to != r + first) std::copy(to, to + count, r + first);
            }
        });
    });
}

FENNO_MATH_CLONES void RunSquaresBlock(BYTE op, BYTE post, bool squareA, bool squareB, float* r, const float* a,
                                       const float* b, float bv, std::size_t n) {
    if (squareA && squareB)
        RunSquaresBlock<true, true>(op, post, r, a, b, bv, n);
    else if (squareA)
        RunSquaresBlock<true, false>(op, post, r, a, b, bv, n);
    else
        RunSquaresBlock<false, true>(op, post, r, a, b, bv, n);
}

} // namespace

void CQirMathEvaluator::RunStep(const Step& step, std::size_t first, std::size_t count,
                                const std::vector<tagMATH_INPUT>& inputs) {
    auto block = [&](std::size_t depth) { return BlockAt(depth, first); };
    const BYTE op = step.op;
    // The result goes where the first operand was.
    const std::size_t pops = Arity(op);
    float* r = block(step.depth - pops);
    if (IsUnary(op) || IsPlainBinary(op)) {
        const Operand& x = step.args[0];
        const Operand& y = step.args[1];
        if (op == kMathOpPow && y.kind == Operand::constant && x.kind != Operand::constant) {
            PowerByMemo(static_cast<std::size_t>(&step - m_steps.data()), r, OperandData(x, first, inputs),
                        y.value, count);
            return;
        }
        const float* a = x.kind == Operand::constant ? nullptr : OperandData(x, first, inputs);
        const float* b = IsUnary(op) || y.kind == Operand::constant ? nullptr : OperandData(y, first, inputs);
        if (x.squared || y.squared) {
            // Only with a channel or a block on the left (see Decode).
            RunSquaresBlock(op, step.post, x.squared, y.squared, r, a, b, y.value, count);
            return;
        }
        RunPureBlock(op, step.post, r, a, x.value, b, y.value, count);
        return;
    }
    // The other operations take their operands from their own blocks.
    for (std::size_t k = 0; k < pops; ++k) {
        const Operand& a = step.args[k];
        float* to = block(step.depth - pops + k);
        if (a.kind == Operand::constant)
            std::fill(to, to + count, a.value);
        else if (a.kind == Operand::input)
            std::copy(inputs[a.index].data + first, inputs[a.index].data + first + count, to);
    }
    switch (op) {
    case kMathOpBandPass:
    case kMathOpIf: {
        const float* b = block(step.depth - 2);
        const float* c = block(step.depth - 1);
        for (std::size_t j = 0; j < count; ++j)
            r[j] = op == kMathOpIf ? If(r[j], b[j], c[j]) : BandPass(r[j], b[j], c[j]);
        return;
    }
    case kMathOpDeriv:
        for (std::size_t j = 0; j < count; ++j)
            r[j] = Deriv(step.slot, r[j]);
        return;
    case kMathOpInteg:
    case kMathOpLapInteg: {
        float& s = (op == kMathOpInteg ? m_integ : m_lapInteg)[step.slot];
        for (std::size_t j = 0; j < count; ++j) {
            if (op == kMathOpLapInteg && m_lapChange[j]) s = 0.0f;
            const float x = r[j];
            r[j] = s;
            s = s + m_dt * x;
        }
        return;
    }
    case kMathOpTime: {
        float& s = m_time[step.slot];
        for (std::size_t j = 0; j < count; ++j) {
            if (m_lapChange[j]) s = 0.0f;
            r[j] = s;
            s = s + m_dt;
        }
        return;
    }
    case kMathOpBikeAngle:
    case kMathOpBikeAccLat:
    case kMathOpBikeCornRad: {
        const float* b = block(step.depth - 1);
        for (std::size_t j = 0; j < count; ++j)
            r[j] = Bike(op, r[j], b[j]);
        return;
    }
    case kMathOpSlip: {
        const float* b = block(step.depth - 1);
        for (std::size_t j = 0; j < count; ++j)
            r[j] = Slip(step.slot, r[j], b[j], first + j);
        return;
    }
    case kMathOpGear: {
        const float* b = block(step.depth - 3);
        const float* c = block(step.depth - 2);
        const float* d = block(step.depth - 1);
        for (std::size_t j = 0; j < count; ++j)
            r[j] = Gear(step.slot, r[j], b[j], c[j], d[j]);
        return;
    }
    default:
        return;
    }
}

void CQirMathEvaluator::FindLapChanges() {
    // AdvanceLap moves on one lap at the first sample i (from the one after
    // the last change) whose time, the first lap's start + (i + 1) periods,
    // passes the lap's end; the changes are found lap by lap, not sample by sample.
    m_lapChanges.clear();
    const std::uint64_t period = static_cast<std::uint64_t>(m_periodMs);
    std::size_t next = 0;
    for (std::size_t lap = 0; lap + 1 < m_laps.size() && next < m_count; ++lap) {
        const std::uint64_t end = m_laps[lap].endMs;
        std::size_t at = next;
        if (end >= m_firstLapStart) {
            const std::uint64_t i = (end - m_firstLapStart) / period;
            if (i >= m_count) break;
            at = std::max(at, static_cast<std::size_t>(i));
        }
        m_lapChanges.push_back(at);
        next = at + 1;
    }
}

void CQirMathEvaluator::RunBlocks(float* out, const std::vector<tagMATH_INPUT>& inputs) {
    if (m_programFails) return; // every sample would fail and keep its value
    // A result computed into a block is computed straight into the samples.
    m_out = m_finalDepth > 0 && m_result.kind == Operand::block ? out : nullptr;
    m_outDepth = m_result.depth;
    std::size_t change = 0;
    for (std::size_t first = 0; first < m_count; first += kBlock) {
        const std::size_t count = std::min(kBlock, m_count - first);
        if (m_usesLaps) {
            std::fill(m_lapChange.begin(), m_lapChange.end(), false);
            for (; change < m_lapChanges.size() && m_lapChanges[change] < first + count; ++change)
                if (m_lapChanges[change] >= first) m_lapChange[m_lapChanges[change] - first] = true;
        }
        for (const Step& step : m_steps)
            RunStep(step, first, count, inputs);
        if (m_finalDepth > 0 && !m_out) {
            if (m_result.kind == Operand::constant) {
                std::fill(out + first, out + first + count, m_result.value);
            } else {
                const float* top = OperandData(m_result, first, inputs);
                std::copy(top, top + count, out + first);
            }
        }
    }
    m_out = nullptr;
}

namespace {

// Squares without the library power. The square of a float is exact in double
// precision, and the library's power to 2 gives that square rounded to float
// (what x * x gives), except where it lies within kSquareTieDistance units of
// 2^-29 of the float's last place from a halfway point between two floats,
// where the library may round the other way, and where the square is
// subnormal or overflows. Every float was checked: outside those cases the
// product has the library's bits; those cases (about four bases in a
// thousand) take the library power.
//
// The test needs no double precision: for a base of significand m (24 bits,
// leading one included) the bits float drops from the exact square are the
// low 24 bits of m * m when m * m has 48 bits (m >= kSquareWideFrom), else its
// low 23 bits, so the low 32 bits of m * m, shifted until the dropped bits
// lead, give the distance from the halfway point in units of 2^-32 of the last
// place: eight times the units above.
constexpr std::uint32_t kSquareExactFromBits = 0x20000000u;  // 0x1p-63f, smallest base of a normal square
constexpr std::uint32_t kSquareExactBelowBits = 0x5F800000u; // 0x1p64f, smallest base of an overflowing square
constexpr std::uint32_t kSquareTieDistance = 888704u * 8u;
constexpr std::uint32_t kSquareWideFrom = 11863284u; // smallest m with m * m >= 2^47

// 1 where the product may not have the library power's bits, else 0.
inline std::uint32_t SquareNeedsPower(float x) {
    const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu;
    const std::uint32_t outside =
        (magnitude - kSquareExactFromBits) >= (kSquareExactBelowBits - kSquareExactFromBits); // NaN included
    const std::uint32_t m = (magnitude & 0x7FFFFFu) | 0x800000u;
    const std::uint32_t low = m * m;
    const std::uint32_t dropped = m >= kSquareWideFrom ? low << 8 : low << 9;
    const std::uint32_t nearHalfway = (dropped - 0x80000000u + kSquareTieDistance) <= 2 * kSquareTieDistance;
    return outside | nearHalfway;
}

// The squares of a[0..n) into r (which may be a), each with the library
// power's bits. Built for AVX-512, AVX2 and any x86-64 processor, chosen at
// load time (FENNO_MATH_CLONES); every build gives the same bits.
FENNO_MATH_CLONES void SquareSamples(float* r, const float* a, std::size_t n) {
    constexpr std::size_t kChunk = 256;
    std::array<float, kChunk> squares;
    std::array<std::uint8_t, kChunk> odd;
    for (std::size_t first = 0; first < n; first += kChunk) {
        const std::size_t count = std::min(kChunk, n - first);
        const float* x = a + first;
        // Squares and flags in one pass; in place, the squares wait in a
        // buffer until the odd bases were taken from x.
        float* y = r == a ? squares.data() : r + first;
        std::uint32_t anyOdd = 0;
        for (std::size_t j = 0; j < count; ++j) {
            const std::uint32_t flag = SquareNeedsPower(x[j]);
            odd[j] = static_cast<std::uint8_t>(flag);
            anyOdd |= flag;
            y[j] = x[j] * x[j];
        }
        if (anyOdd) {
            // The exponent read through volatile: a constant 2 would let the
            // compiler turn the library power into the product.
            volatile float twoHeld = 2.0f;
            const float two = twoHeld;
            // Eight flags at a time: most groups hold none.
            for (std::size_t g = 0; g < count; g += 8) {
                std::uint64_t w = 0;
                std::memcpy(&w, odd.data() + g, std::min<std::size_t>(8, count - g));
                for (; w != 0; w &= w - 1) {
                    const std::size_t j = g + static_cast<std::size_t>(std::countr_zero(w)) / 8;
                    y[j] = std::pow(x[j], two);
                }
            }
        }
        if (y != r + first) std::copy(y, y + count, r + first);
    }
}

} // namespace

void CQirMathEvaluator::PowerByMemo(std::size_t stepIndex, float* r, const float* a, float exponent,
                                    std::size_t n) {
    if (std::bit_cast<std::uint32_t>(exponent) == std::bit_cast<std::uint32_t>(2.0f)) {
        SquareSamples(r, a, n); // bases rarely repeat in continuous channels: no memo
        return;
    }
    if (m_powerMemos.size() <= stepIndex) m_powerMemos.resize(stepIndex + 1);
    std::unique_ptr<PowerMemo>& memo = m_powerMemos[stepIndex];
    const std::uint32_t exponentBits = std::bit_cast<std::uint32_t>(exponent);
    if (!memo || memo->exponentBits != exponentBits) {
        // Every slot starts as the power of +0 (bits 0), so no slot is empty.
        if (!memo) memo = std::make_unique<PowerMemo>();
        memo->exponentBits = exponentBits;
        memo->bases.fill(0);
        memo->powers.fill(Binary(kMathOpPow, 0.0f, exponent));
    }
    PowerMemo& m = *memo;
    for (std::size_t j = 0; j < n; ++j) {
        const float x = a[j];
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        const std::uint32_t slot = (bits * 0x9E3779B1u) >> (32 - PowerMemo::kBits);
        if (m.bases[slot] != bits) {
            m.bases[slot] = bits;
            m.powers[slot] = Binary(kMathOpPow, x, exponent);
        }
        r[j] = m.powers[slot];
    }
}

float CQirMathEvaluator::IntegerPower(float base, int exponent) {
    std::uint64_t n = exponent < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(exponent))
                                   : static_cast<std::uint64_t>(exponent);
    float result = 1.0f;
    float square = base;
    while (n > 0) {
        if (n & 1) result *= square;
        square *= square;
        n >>= 1;
    }
    return exponent < 0 ? 1.0f / result : result;
}

// --- Passes -------------------------------------------------------------------

void CQirMathEvaluator::BuildGearTables() {
    for (std::size_t o = 0; o < kSlots; ++o) {
        std::array<std::uint32_t, kGearBins>& h = m_gearHistogram[o];
        // Keep only the local peaks.
        h[0] = 0;
        for (std::size_t j = 0; j + 1 < kGearBins; ++j)
            if (!(h[j] > h[j + 1])) h[j] = 0;
        for (std::size_t j = kGearBins - 1; j >= 1; --j)
            if (!(h[j] > h[j - 1])) h[j] = 0;

        // One peak per gear, highest first; equal counts in rising bin order.
        const std::int64_t span =
            std::min<std::int64_t>(static_cast<std::int64_t>(m_gearHighN[o]) - m_gearLowN[o], kGearSpanMax);
        std::array<std::size_t, kGearRatios> picks{};
        std::uint32_t bound = std::numeric_limits<std::uint32_t>::max();
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(kGearRatios); ++k) {
            if (k > span) {
                picks[static_cast<std::size_t>(k)] = 0;
                continue;
            }
            std::size_t best = 0;
            for (std::size_t bin = 0; bin < kGearBins; ++bin)
                if (h[bin] > h[best] && h[bin] < bound) best = bin;
            picks[static_cast<std::size_t>(k)] = best;
            if (h[best] < std::numeric_limits<std::uint32_t>::max()) ++h[best];
            bound = h[best];
        }
        // The picks of the gears, p0..pD, in rising order.
        const std::size_t picked = span >= 0 ? static_cast<std::size_t>(span) + 1 : 0;
        for (std::size_t i = 1; i < picked && i < kGearRatios; ++i)
            for (std::size_t j = i; j > 0 && picks[j - 1] > picks[j]; --j)
                std::swap(picks[j - 1], picks[j]);

        const float lo = m_gearLowRatio[o], hi = m_gearHighRatio[o];
        for (std::size_t k = 0; k < kGearRatios; ++k)
            m_gearRatios[o][k] = lo + (hi - lo) * (static_cast<float>(picks[k]) + 0.5f) / 50.0f;
    }
}

void CQirMathEvaluator::RunPass(float* out, int pass, std::vector<tagMATH_INPUT>& inputs) {
    m_pass = pass;
    m_depth = 0;
    m_derivHistory.fill(0.0f);
    m_integ.fill(0.0f);
    m_lapInteg.fill(0.0f);
    m_time.fill(0.0f);
    if (pass == 0) {
        m_slipMean.fill(0.0f);
        m_gearLowN.fill(0);
        m_gearHighN.fill(0);
        for (auto& h : m_gearHistogram)
            h.fill(0);
        for (auto& t : m_gearRatios)
            t.fill(0.0f);
        m_gearLowRatio.fill(1.0e20f);
        m_gearHighRatio.fill(-1.0e20f);
    }
    if (UsesVehicleFunctions(m_program)) {
        const int window = 3; // as SmoothMovingAverage3
        for (tagMATH_INPUT& input : inputs)
            SmoothChannel(input.values.data(), input.values.size(), kSmoothMovingAverage, &window); // copies: see PrepareInputs
    }

    if (m_sampleBySample)
        RunSamples(out, inputs);
    else
        RunBlocks(out, inputs);
}

LONG CQirMathEvaluator::Evaluate(IQirMathRun& run, int target, const std::vector<BYTE>& program,
                                 const std::vector<tagMATH_CONSTANT>& constants) {
    if (target < 0 || target >= run.GetChannelCount()) return 0;
    const LONG period = run.GetSamplePeriodMs(target);
    if (period <= 0) return 0;
    try {
        m_laps.clear();
        const int lapCount = run.GetLapCount();
        for (int k = 0; k < lapCount; ++k) {
            DWORD start = 0, duration = 0;
            run.GetLap(k, &start, &duration);
            if (k == 0) m_firstLapStart = start;
            m_laps.push_back(LapEnd{static_cast<std::uint64_t>(start) + duration});
        }
        if (lapCount <= 0) m_firstLapStart = 0;

        float* samples = run.GetWritableSamples(target);
        const std::size_t total = run.GetSampleCount(target);
        const std::uint64_t startIndex = m_firstLapStart / static_cast<std::uint64_t>(period);
        m_count = (samples && total > startIndex) ? total - static_cast<std::size_t>(startIndex) : 0;
        m_program = program;
        m_constants = &constants;
        m_periodMs = period;
        m_target = target;
        m_dt = static_cast<float>(period) / 1000.0f;

        const int passes = FindPassCount(m_program);
        std::vector<tagMATH_INPUT> inputs;
        if (PrepareInputs(run, inputs) < 0) return 0;
        Decode(inputs);
        if (m_usesLaps) FindLapChanges();
        if (m_count > 0) {
            float* out = samples + startIndex;
            RunPass(out, 0, inputs);
            if (passes > 1) RunPass(out, 1, inputs);
            if (passes == 3) {
                BuildGearTables();
                RunPass(out, 2, inputs);
            }
        }
    } catch (const std::bad_alloc&) {
        m_constants = nullptr;
        return 0;
    }
    m_constants = nullptr;
    return 1;
}

} // namespace trelvo
