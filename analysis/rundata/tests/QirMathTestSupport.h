#pragma once
// Shared pieces of the math-channel tests: a small in-memory run, a helper that
// compiles and computes one formula into its last channel, and a stack-effect
// walker for compiled programs written from the instruction format alone.
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/rundata/QirGestioneMath.h"
#include "analysis/rundata/QirMathRun.h"

namespace mathtest {

// Channels named as given, each periodMs apart with the given samples, and one
// more target channel "out" of outCount samples holding 'fill'.
inline trelvo::CQirMathRunData MakeRun(const std::vector<std::string>& names,
                                       const std::vector<std::vector<float>>& samples, LONG periodMs,
                                       std::size_t outCount, float fill = -999.0f) {
    trelvo::CQirMathRunData run;
    for (std::size_t i = 0; i < names.size(); ++i)
        run.AddChannel(names[i], periodMs, samples[i]);
    run.AddChannel("out", periodMs, std::vector<float>(outCount, fill));
    return run;
}

// Puts the formula on the run's last channel and computes it.
inline LONG Compute(trelvo::CQirGestioneMath& math, trelvo::CQirMathRunData& run,
                    const std::string& formula) {
    const int target = run.GetChannelCount() - 1;
    run.channels[static_cast<std::size_t>(target)].formula = formula;
    return math.ComputeChannel(run, target);
}

inline const std::vector<float>& Out(const trelvo::CQirMathRunData& run) {
    return run.channels.back().samples;
}

inline trelvo::tagMATH_CONSTANT RealConstant(const std::string& name, float value) {
    trelvo::tagMATH_CONSTANT k;
    k.type = '1';
    k.name = name;
    k.real = value;
    return k;
}

inline trelvo::tagMATH_CONSTANT IntegerConstant(const std::string& name, LONG value) {
    trelvo::tagMATH_CONSTANT k;
    k.type = '0';
    k.name = name;
    k.integer = value;
    return k;
}

// Length of an instruction by its opcode: 1 for 0 and 9..13, 4 for 1..3 and
// 5..8, 6 for 4, 2 for 14..51; 0 for anything else.
inline std::size_t InstructionLength(unsigned op) {
    if (op == 0 || (op >= 9 && op <= 13)) return 1;
    if (op == 4) return 6;
    if (op <= 8) return 4;
    if (op <= 51) return 2;
    return 0;
}

// Walks a program and gives the operand-stack depth it ends with, or -1 when
// an instruction is cut, an opcode is unknown or an operand would be missing.
inline int StackEffect(const std::vector<unsigned char>& program) {
    int depth = 0;
    std::size_t pc = 0;
    while (pc < program.size()) {
        const unsigned op = program[pc];
        const std::size_t len = InstructionLength(op);
        if (len == 0 || pc + len > program.size()) return -1;
        if (op >= 4 && op <= 8) {
            ++depth;
        } else if (op >= 9 && op <= 13) {
            if (depth < 2) return -1;
            --depth;
        } else if (op >= 14) {
            const int n = program[pc + 1];
            if (depth < n) return -1;
            depth = depth - n + 1;
        }
        pc += len;
    }
    return depth;
}

// A random well-formed formula over a, b, "Speed #1", K, N and the functions;
// with elementWise, only element-wise operations (no stateful or library
// functions, powers only to 2, which the block machine fuses into the
// operation reading them), nested deeper.
inline std::string RandomExpression(std::mt19937& rng, int depth, bool elementWise = false) {
    static const char* operands[] = {"a", "b", "Speed #1", "K", "N", "1", "2.5", " 0 ", ".5", "10000000"};
    static const char* operators[] = {"+", "-", "*", "/", "^"};
    static const std::pair<const char*, int> calls[] = {
        {"sqrt", 1},    {"max", 2},   {"min", 2},   {"gear", 4},       {"slip", 2},         {"time", 0},
        {"IF", 3},      {"deriv", 1}, {"integ", 1}, {"lap_integ", 1},  {"atan2", 2},        {"band_pass", 3},
        {"bit_xor", 2}, {"abs", 1},   {"EQ", 2},    {"bike_angle", 2}, {"bike_cornrad", 2}, {"low_pass", 2}};
    static const std::pair<const char*, int> elementWiseCalls[] = {
        {"sqrt", 1},     {"abs", 1}, {"max", 2}, {"min", 2}, {"med", 2}, {"high_pass", 2}, {"low_pass", 2},
        {"GT", 2},       {"GE", 2},  {"LT", 2},  {"LE", 2},  {"EQ", 2},  {"NE", 2}};
    const unsigned pick = depth > (elementWise ? 6 : 4) ? 0 : rng() % 5;
    switch (pick) {
    case 0:
        return operands[rng() % std::size(operands)];
    case 1: {
        const char* op = operators[rng() % 5];
        if (elementWise && op[0] == '^') return "(" + RandomExpression(rng, depth + 1, elementWise) + ")^2";
        return RandomExpression(rng, depth + 1, elementWise) + op + RandomExpression(rng, depth + 1, elementWise);
    }
    case 2:
        return "-" + RandomExpression(rng, depth + 1, elementWise);
    case 3:
        return "(" + RandomExpression(rng, depth + 1, elementWise) + ")";
    default: {
        const auto& call = elementWise ? elementWiseCalls[rng() % std::size(elementWiseCalls)]
                                       : calls[rng() % std::size(calls)];
        std::string text = std::string(call.first) + "(";
        for (int k = 0; k < call.second; ++k)
            text += (k ? "," : "") + RandomExpression(rng, depth + 1, elementWise);
        return text + ")";
    }
    }
}

} // namespace mathtest
