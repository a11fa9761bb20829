#pragma once
// The records and fixed tables of the math-channel language: token codes,
// opcodes with their instruction lengths, the keyword table, the message
// table, and the records of symbols, tokens, constants and channel
// definitions that the compiler, the evaluator and the math manager share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace trelvo {

// Token codes.
enum MathTokenCode : BYTE {
    kMathTokEnd = 1,
    kMathTokComma = 2,
    kMathTokOpen = 3,
    kMathTokClose = 4,
    kMathTokInteger = 16,
    kMathTokReal = 17,
    kMathTokAdd = 32,
    kMathTokSub = 33,
    kMathTokMul = 34,
    kMathTokDiv = 35,
    kMathTokPow = 36,
    kMathTokIntConstant = 48,
    kMathTokRealConstant = 49,
    kMathTokRawChannel = 50,
    kMathTokRunChannel = 51,
    kMathTokDefinition = 52,
    kMathTokFirstKeyword = 64,
    kMathTokLastKeyword = 101,
    kMathTokUnknown = 126,
    kMathTokNotFound = 127,
};

// Opcodes of the stack machine.
enum MathOpcode : BYTE {
    kMathOpNop = 0,
    kMathOpStoreRaw = 1,
    kMathOpStoreInput = 2,
    kMathOpStoreMath = 3,
    kMathOpLoadImmediate = 4,
    kMathOpLoadConstant = 5,
    kMathOpLoadRaw = 6,
    kMathOpLoadInput = 7,
    kMathOpLoadMath = 8,
    kMathOpAdd = 9,
    kMathOpSub = 10,
    kMathOpMul = 11,
    kMathOpDiv = 12,
    kMathOpPow = 13,
    kMathOpSqrt = 14,
    kMathOpExp = 15,
    kMathOpLog = 16,
    kMathOpLn = 17,
    kMathOpSin = 18,
    kMathOpCos = 19,
    kMathOpTan = 20,
    kMathOpAsin = 21,
    kMathOpAcos = 22,
    kMathOpAtan = 23,
    kMathOpAbs = 24,
    kMathOpDeriv = 25,
    kMathOpInteg = 26,
    kMathOpLapInteg = 27,
    kMathOpMin = 28,
    kMathOpMed = 29,
    kMathOpMax = 30,
    kMathOpHighPass = 31,
    kMathOpLowPass = 32,
    kMathOpBandPass = 33,
    kMathOpBitAnd = 34,
    kMathOpBitOr = 35,
    kMathOpBitXor = 36,
    kMathOpNot = 37,
    kMathOpTime = 38,
    kMathOpBikeAngle = 39,
    kMathOpGear = 40,
    kMathOpSlip = 41,
    kMathOpBikeAccLat = 42,
    kMathOpBikeCornRad = 43,
    kMathOpGT = 44,
    kMathOpGE = 45,
    kMathOpLT = 46,
    kMathOpLE = 47,
    kMathOpEQ = 48,
    kMathOpNE = 49,
    kMathOpIf = 50,
    kMathOpAtan2 = 51,
    kMathOpCount = 52, // first opcode that ends a program
};

// A keyword compiles to the function opcode (keyword code - this).
constexpr BYTE kMathKeywordToOpcode = 50;

// Compile error codes (the message table's codes).
enum MathErrorCode : LONG {
    kMathOk = 0,
    kMathUnknownSymbol = 100,
    kMathNoMemory = 101,
    kMathUnknownIdentifier = 102,
    kMathBracketsMismatch = 103,
    kMathCloseWithoutOpen = 104,
    kMathWrongParameterCount = 105,
    kMathOpenBracketNeeded = 106,
    kMathCloseBracketNeeded = 107,
    kMathBadElement = 108,
    kMathCommaNeeded = 109,
    kMathEmptyFormula = 110,
    kMathGeneralError = -1,
};

// Field limits, in bytes of text (a terminating zero not counted).
constexpr std::size_t kMathFormulaMax = 255;
constexpr std::size_t kMathSymbolNameMax = 32;
constexpr std::size_t kMathConstantNameMax = 32;
constexpr std::size_t kMathChannelNameMax = 19;
constexpr std::size_t kMathChannelUnitMax = 9;
constexpr std::size_t kMathKeywordTextMax = 100;

// One name the formulas can use besides the constants: a run channel (kind 51)
// or a channel definition (kind 52).
struct tagMATH_SYMBOL {
    BYTE kind = 0;
    std::string name; // at most kMathSymbolNameMax bytes
    WORD index = 0;
};

struct tagMATH_TOKEN {
    BYTE code = 0;
    SHORT first = 0;         // position of the first character
    SHORT last = 0;          // position of the last character
    WORD index = 0;          // constant index (48, 49) or symbol index (51, 52)
    WORD argc = 0;           // declared parameter count of a keyword
    std::uint32_t value = 0; // integer (16) or the bits of a float (17)
};

// A named constant: type '0' integer, '1' real.
struct tagMATH_CONSTANT {
    char type = '1';
    std::string name;  // at most kMathConstantNameMax bytes
    LONG integer = 0;  // the value of an integer constant
    float real = 0.0f; // the value of a real constant

    // The value as the evaluator loads it.
    float Value() const { return type == '0' ? static_cast<float>(integer) : real; }
};

// One math-channel definition.
struct tagMATH_CHANNEL {
    std::string name; // at most kMathChannelNameMax bytes
    std::string unit; // at most kMathChannelUnitMax bytes
    LONG insert = 0;
    LONG correct = 0;
    LONG speedReference = 0;
    LONG makerFlag = 0;
    SHORT filter = 0;
    SHORT sensorCategory = 0;
    SHORT frequency = 0;
    float zero = 0.0f;
    float span = 0.0f;
    std::string formula;     // at most kMathFormulaMax bytes
    std::string definition2; // at most kMathFormulaMax bytes
    DWORD definitionValue = 0;
};

struct tagMATH_KEYWORD {
    BYTE code;
    const char* name;
    WORD paramCount;
    const char* text;
};

struct tagMATH_OPCODE_INFO {
    BYTE opcode;
    BYTE length;
    const char* name;
};

struct tagMATH_MESSAGE {
    LONG code;
    const char* key;
    const char* text;
};

// The 37 keywords in table order.
constexpr std::size_t kMathKeywordCount = 37;
const tagMATH_KEYWORD* MathKeywordTable();

// The instruction length of an opcode, 0 for an opcode of 52 or more.
BYTE MathInstructionLength(BYTE opcode);
// The opcode's name ("Execute Add" ...), empty for an opcode of 52 or more.
const char* MathOpcodeName(BYTE opcode);

// The message of a code; a code not in the table gives the record of code -1.
const tagMATH_MESSAGE& MathMessage(LONG code);
// The language-database section of the messages.
constexpr const char* kMathMessageSection = "MSG_TABLE_MATH";

// Copies text into a field of maxBytes bytes of the program's file code page
// (the run files' fields the names and units go into hold that many): what
// fits is kept, cut at a whole character.
std::string MathFieldText(std::string_view text, std::size_t maxBytes);

} // namespace trelvo
