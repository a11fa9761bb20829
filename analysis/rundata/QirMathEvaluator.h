#pragma once
// The stack machine that runs a compiled math-channel program once per sample
// of a target channel: single-precision operands, the inputs resampled to the
// target's rate, per-occurrence state for the functions that remember earlier
// samples, lap tracking, and the multi-pass slip and gear functions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/rundata/QirMathTables.h"
#include "platform/LargeBuffer.h"
#include "platform/WinTypes.h"

namespace trelvo {

class IQirMathRun;

// One channel a program reads. data holds one value per target sample: the
// channel's own samples when they already match (same rate, read in place),
// otherwise the resampled copy kept in values.
struct tagMATH_INPUT {
    int channel = 0;
    // Left uninitialised when made: the resampling writes every value.
    std::vector<float, platform::LargeAllocator<float>> values;
    const float* data = nullptr;
};

class CQirMathEvaluator {
public:
    static constexpr std::size_t kStackCapacity = 128;
    static constexpr std::size_t kSlots = 50; // executions of one stateful function per sample
    static constexpr std::size_t kGearBins = 50;
    static constexpr std::size_t kGearRatios = 10;
    static constexpr int kGearSpanMax = 9; // highest minus lowest gear number

    // The byte that selects miles and feet when it is 1 (not owned; may be null).
    void SetUnitSystemFlag(const BYTE* flag) { m_unitFlag = flag; }
    // Runs the program one sample at a time through ExecuteInstruction instead
    // of a block of samples per instruction. Both give the same values; the
    // sample-by-sample machine is the plain reference the block one is checked against.
    void SetSampleBySample(bool on) { m_sampleBySample = on; }
    // Runs the program over the target channel, writing from the sample at the
    // first lap's start. 1 when done (also for a target without samples); 0,
    // with the samples untouched, when the target has no valid sample period,
    // the program reads a channel the run does not have, or memory runs out.
    LONG Evaluate(IQirMathRun& run, int target, const std::vector<BYTE>& program,
                  const std::vector<tagMATH_CONSTANT>& constants);

    // 3 when the first of gear and slip in the program is gear, 2 when it is slip, else 1.
    static int FindPassCount(const std::vector<BYTE>& program);
    // True when the program calls bike_angle, gear, slip, bike_acclat or bike_cornrad.
    static bool UsesVehicleFunctions(const std::vector<BYTE>& program);

    // Fills outCount target samples from inCount input samples by comparing the
    // sample periods: copy, linear interpolation (target faster) or the mean
    // of the input samples of each target interval (target slower). Target
    // samples the rule does not reach hold the last input value reached.
    static void Resample(const float* in, std::size_t inCount, LONG inPeriodMs, float* out,
                         std::size_t outCount, LONG outPeriodMs);
    // Centred moving average over three samples; fewer than 10 values, and
    // values that are exactly 0, stay as they are.
    static void SmoothMovingAverage3(std::vector<float>& values);
    // A float raised to a signed integer power by repeated squaring.
    static float IntegerPower(float base, int exponent);

    // Executes one instruction on the operand stack; false when it fails
    // (stack empty or full, an index out of range, no free occurrence slot).
    bool ExecuteInstruction(BYTE opcode, const BYTE* instruction, const std::vector<tagMATH_INPUT>& inputs);

    // The ratio table of a gear occurrence after the last computation (tests).
    const std::array<float, kGearRatios>& GetGearRatios(std::size_t occurrence) const {
        return m_gearRatios[occurrence];
    }

private:
    // Samples per instruction in the block machine: long enough that each loop
    // runs mostly in full vectors, short enough that the blocks of a formula
    // stay in the first-level cache.
    static constexpr std::size_t kBlock = 1024;

    struct LapEnd {
        std::uint64_t endMs = 0; // start + length
    };
    // Where an operand of the block machine is: a block of results, a run
    // channel read in place, or one value for every sample.
    struct Operand {
        enum Kind : BYTE { block, input, constant };
        Kind kind = block;
        WORD index = 0;        // input
        float value = 0.0f;    // constant
        std::size_t depth = 0; // stack position (its block)
        // Squared (a power to the constant 2 not yet computed): the operation
        // that reads it squares it in its own pass, or the square is made
        // first when that operation cannot.
        bool squared = false;
    };
    // One decoded operation of the block machine (loads only name operands).
    struct Step {
        BYTE op = 0;
        BYTE post = 0;         // a square root or absolute value applied to the result in the same pass
        std::size_t slot = 0;  // occurrence of a stateful function
        std::size_t depth = 0; // operands on the stack before it
        std::array<Operand, 4> args{};
    };

    int PrepareInputs(const IQirMathRun& run, std::vector<tagMATH_INPUT>& inputs);
    void RunPass(float* out, int pass, std::vector<tagMATH_INPUT>& inputs);
    void RunSamples(float* out, const std::vector<tagMATH_INPUT>& inputs);
    bool Decode(const std::vector<tagMATH_INPUT>& inputs);
    // Adds the step that squares a squared operand; the operand becomes its block.
    void MakeSquare(Operand& operand);
    // True when a square root or absolute value can run in the last step's pass.
    bool FusesPost() const;
    void RunBlocks(float* out, const std::vector<tagMATH_INPUT>& inputs);
    void RunStep(const Step& step, std::size_t first, std::size_t count,
                 const std::vector<tagMATH_INPUT>& inputs);
    const float* OperandData(const Operand& operand, std::size_t first, const std::vector<tagMATH_INPUT>& inputs);
    bool AdvanceLap(std::size_t sample, std::size_t* lap, std::uint64_t* lapEnd) const;
    void FindLapChanges();
    float* BlockAt(std::size_t depth, std::size_t first) {
        return depth == m_outDepth && m_out ? m_out + first : m_blocks.data() + depth * kBlock;
    }
    void BuildGearTables();

    // The functions that keep state, one sample at a time.
    float Deriv(std::size_t slot, float x);
    float Slip(std::size_t slot, float rpm, float speed, std::size_t sample);
    float Gear(std::size_t slot, float rpm, float speed, float lowN, float highN);
    float Bike(BYTE op, float speed, float gyro) const;
    bool Push(float v) {
        if (m_depth >= kStackCapacity) return false;
        m_stack[m_depth++] = v;
        return true;
    }
    bool Pop(float& v) {
        if (m_depth == 0) return false;
        v = m_stack[--m_depth];
        return true;
    }
    bool Imperial() const { return m_unitFlag && *m_unitFlag == 1; }

    const BYTE* m_unitFlag = nullptr;
    bool m_sampleBySample = false;
    std::array<float, kStackCapacity> m_stack{};
    std::size_t m_depth = 0;

    // The computation under way.
    std::vector<BYTE> m_program;
    const std::vector<tagMATH_CONSTANT>* m_constants = nullptr;
    float m_dt = 0.0f;
    std::size_t m_count = 0; // target samples written
    std::uint64_t m_firstLapStart = 0;
    LONG m_periodMs = 0;
    int m_target = -1;
    std::vector<LapEnd> m_laps;
    int m_pass = 0;
    std::size_t m_sample = 0;

    // Per-occurrence state.
    std::array<float, kSlots> m_derivHistory{};
    std::array<float, kSlots> m_integ{};
    std::array<float, kSlots> m_lapInteg{};
    std::array<float, kSlots> m_time{};
    std::array<float, kSlots> m_slipMean{};
    std::array<std::int32_t, kSlots> m_gearLowN{};
    std::array<std::int32_t, kSlots> m_gearHighN{};
    std::array<float, kSlots> m_gearLowRatio{};
    std::array<float, kSlots> m_gearHighRatio{};
    std::array<std::array<std::uint32_t, kGearBins>, kSlots> m_gearHistogram{};
    std::array<std::array<float, kGearRatios>, kSlots> m_gearRatios{};
    std::size_t m_nDeriv = 0, m_nInteg = 0, m_nLapInteg = 0, m_nTime = 0, m_nSlip = 0, m_nGear = 0;

    // The block machine: the decoded program, its operand blocks and the lap
    // changes of the block under way.
    std::vector<Step> m_steps;
    bool m_programFails = false; // every sample would fail: nothing is written
    std::size_t m_finalDepth = 0;
    Operand m_result; // the operand left on top of the stack
    std::vector<float> m_blocks;
    // The result's stack position writes straight into the target's samples.
    float* m_out = nullptr;
    std::size_t m_outDepth = 0;
    // The samples where a lap changes (the ones AdvanceLap moves on at), found
    // once per computation, and only for programs that restart at lap changes.
    bool m_usesLaps = false;
    std::vector<std::size_t> m_lapChanges;
    std::array<bool, kBlock> m_lapChange{};

    // Powers of a channel to a constant exponent, remembered by the base's
    // bits: channels come from 16-bit samples, so a run has few distinct
    // values, and the library power gives the same bits for the same inputs.
    struct PowerMemo {
        static constexpr unsigned kBits = 12;
        std::uint32_t exponentBits = 0;
        std::array<std::uint32_t, std::size_t{1} << kBits> bases{};
        std::array<float, std::size_t{1} << kBits> powers{};
    };
    std::vector<std::unique_ptr<PowerMemo>> m_powerMemos; // by step, made on first use
    void PowerByMemo(std::size_t stepIndex, float* r, const float* a, float exponent, std::size_t n);
};

} // namespace trelvo
