/*
 * Holds the fixed tables of the math language as constant arrays and answers lookups into them.
 * The keyword table is handed out whole. An opcode's length and name come by indexing the opcode
 * table with the opcode itself. A message is found by a linear search on its code, with the
 * table's last record as the fallback. Field text is cut to the file code page by the platform's
 * text functions.
 */
#include "analysis/rundata/QirMathTables.h"

#include "platform/Text.h"

namespace trelvo {

namespace {

// Each record holds a keyword code, its name, its parameter count and the parameter hint text.
// Codes run from 64 to 101 with 87 missing, which gives the 37 records the header counts. A
// keyword's opcode is its code less kMathKeywordToOpcode: "sqrt" 64 gives 14 (kMathOpSqrt), "time"
// 88 gives 38 and "atan2" 101 gives 51. Because 87 is absent, no keyword here reaches opcode 37.
constexpr tagMATH_KEYWORD kKeywords[kMathKeywordCount] = {
    {64, "sqrt", 1, "(ChanOrValGreaterOrEqualToZero)"},
    {65, "exp", 1, "(ChanOrVal)"},
    {66, "log", 1, "(ChanOrValGreaterThanZero)"},
    {67, "ln", 1, "(ChanOrValGreaterThanZero)"},
    {68, "sin", 1, "(ChanOrValRadians)"},
    {69, "cos", 1, "(ChanOrValRadians)"},
    {70, "tan", 1, "(ChanOrValRadians)"},
    {71, "asin", 1, "(ChanOrValBetweenMinusOneAndPlusOne)"},
    {72, "acos", 1, "(ChanOrValBetweenMinusOneAndPlusOne)"},
    {73, "atan", 1, "(ChanOrValBetweenMinusOneAndPlusOne)"},
    {74, "abs", 1, "(ChanOrVal)"},
    {75, "deriv", 1, "(ChanOrVal)"},
    {76, "integ", 1, "(ChanOrVal)"},
    {77, "lap_integ", 1, "(ChanOrVal)"},
    {78, "min", 2, "(ChanOrVal,ChanOrVal)"},
    {79, "med", 2, "(ChanOrVal,ChanOrVal)"},
    {80, "max", 2, "(ChanOrVal,ChanOrVal)"},
    {81, "high_pass", 2, "(ChanOrVal,LowThreshold)"},
    {82, "low_pass", 2, "(ChanOrVal,HighThreshold)"},
    {83, "band_pass", 3, "(ChanOrVal,LowThreshold,HighThreshold)"},
    {84, "bit_and", 2, "(ChanOrVal,ChanOrVal)"},
    {85, "bit_or", 2, "(ChanOrVal,ChanOrVal)"},
    {86, "bit_xor", 2, "(ChanOrVal,ChanOrVal)"},
    {88, "time", 0, ""},
    {89, "bike_angle", 2, "(SPEED,GYRO)"},
    {90, "gear", 4, "(RPM,SPEED,minGearN,maxGearN)"},
    {91, "slip", 2, "(RPM,SPEED)"},
    {92, "bike_acclat", 2, "(SPEED,GYRO)"},
    {93, "bike_cornrad", 2, "(SPEED,GYRO)"},
    {94, "GT", 2, "(Greater,than)"},
    {95, "GE", 2, "(GreaterOrEqual,to)"},
    {96, "LT", 2, "(Lower,than)"},
    {97, "LE", 2, "(LowerOrEqual,to)"},
    {98, "EQ", 2, "(Equal,to)"},
    {99, "NE", 2, "(Different,from)"},
    {100, "IF", 3, "(condition,ifTrue,ifFalse)"},
    {101, "atan2", 2, "(ChanOrVal_X,ChanOrVal_Y)"},
};

// Each record's opcode equals its position, so kOpcodes[op] is the record of op. The lengths are 1
// for no-op and the Execute opcodes, 4 for the loads and stores, 6 for Load Immediate and 2 for
// the functions.
constexpr tagMATH_OPCODE_INFO kOpcodes[kMathOpCount] = {
    {0, 1, "No Operations"},  {1, 4, "Store Raw Ch"},    {2, 4, "Store Input Ch"},  {3, 4, "Store Math Ch"},
    {4, 6, "Load Immediate"}, {5, 4, "Load Constant"},   {6, 4, "Load Raw Ch"},     {7, 4, "Load Input Ch"},
    {8, 4, "Load Math Ch"},   {9, 1, "Execute Add"},     {10, 1, "Execute Sub"},    {11, 1, "Execute Mul"},
    {12, 1, "Execute Div"},   {13, 1, "Execute Pow"},    {14, 2, "Function Sqrt"},  {15, 2, "Function Exp"},
    {16, 2, "Function Log"},  {17, 2, "Function Ln"},    {18, 2, "Function Sin"},   {19, 2, "Function Cos"},
    {20, 2, "Function Tan"},  {21, 2, "Function Asin"},  {22, 2, "Function Acos"},  {23, 2, "Function Atan"},
    {24, 2, "Function Abs"},  {25, 2, "Function Deriv"}, {26, 2, "Function Integ"}, {27, 2, "Function Lint"},
    {28, 2, "Function Min"},  {29, 2, "Function Med"},   {30, 2, "Function Max"},   {31, 2, "Function HighP"},
    {32, 2, "Function LowP"}, {33, 2, "Function BandP"}, {34, 2, "Function And"},   {35, 2, "Function Or"},
    {36, 2, "Function Xor"},  {37, 2, "Function Not"},   {38, 2, "Function Time"},  {39, 2, "Function Angle"},
    {40, 2, "Function Gear"}, {41, 2, "Function Slip"},  {42, 2, "Function BikAL"}, {43, 2, "Function BikCR"},
    {44, 2, "Function GT"},   {45, 2, "Function GE"},    {46, 2, "Function LT"},    {47, 2, "Function LE"},
    {48, 2, "Function EQ"},   {49, 2, "Function NE"},    {50, 2, "Function IF"},    {51, 2, "Function Atan2"},
};

// Each record holds a code, the language-database key and the default text. The record of code -1
// must stay last, because MathMessage falls back to the final element.
constexpr tagMATH_MESSAGE kMessages[] = {
    {0, "ID_MSGAPP_252", "Ok, the formule has been correctly interpreted"},
    {100, "ID_MSGAPP_253", "Error: unknown symbol"},
    {101, "ID_MSGAPP_254", "Error: the memory is not enough to interpret the formule"},
    {102, "ID_MSGAPP_255", "Error: an identifier, a constant or a symbol is unknown"},
    {103, "ID_MSGAPP_256", "Error: the open and closed brackets don't match"},
    {104, "ID_MSGAPP_257", "Error: there is a closed bracket without an opened one"},
    {105, "ID_MSGAPP_258", "Error: the number of parameters of the function is not correct"},
    {106, "ID_MSGAPP_259", "Error: a closed bracket is needed"},
    {107, "ID_MSGAPP_260", "Error: expression closing brackets not found"},
    {108, "ID_MSGAPP_261", "Error: the element is not correct"},
    {109, "ID_MSGAPP_262", "Error: a separation comma is needed"},
    {110, "ID_MSGAPP_263", "Error: the formule string is empty"},
    {-1, "ID_MSGAPP_264", "General error: it is not possible to interpretate the formula"},
};

} // namespace

// This is a pointer to the first of kMathKeywordCount records. The records are in table order, so
// a keyword code must be matched against each record's code field, not used as a position.
const tagMATH_KEYWORD* MathKeywordTable() {
    return kKeywords;
}

// Any opcode from kMathOpCount (52) up gives length 0, and the table is never read past its end.
BYTE MathInstructionLength(BYTE opcode) {
    return opcode < kMathOpCount ? kOpcodes[opcode].length : 0;
}

const char* MathOpcodeName(BYTE opcode) {
    return opcode < kMathOpCount ? kOpcodes[opcode].name : "";
}

// The search is linear over the 13 records. A code not listed, such as 111, gets the general-error
// record of code -1.
const tagMATH_MESSAGE& MathMessage(LONG code) {
    for (const tagMATH_MESSAGE& m : kMessages) {
        if (m.code == code) return m;
    }
    // Element count minus one is the last record, the one with code -1.
    return kMessages[sizeof(kMessages) / sizeof(kMessages[0]) - 1];
}

// The cut follows the code page the program uses for files, so a multi-byte character that does
// not fit whole is dropped, not split.
std::string MathFieldText(std::string_view text, std::size_t maxBytes) {
    return platform::TruncateToCodePageBytes(text, platform::FileCodePage(), maxBytes);
}

} // namespace trelvo
