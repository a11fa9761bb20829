#pragma once
// The instance messages through which the two programs find a running copy of
// themselves and of each other: one name per program, registered by both
// (the analysis program listens on its own and reaches the download program
// through the other). Exact texts, the GUID letters' case included.

namespace trelvo {

// The analysis program's instance message.
inline constexpr char kAnalysisInstanceMessage[] = "ALTRA_ISTANZA-{2E2AEBB3-1D38-4d60-B727-D58A59083D3C}";
// The download program's instance message.
inline constexpr char kDownloadInstanceMessage[] = "ALTRA_ISTANZA-{75E82CA0-002E-47bb-BAAB-EFC2373EC66D}";

} // namespace trelvo
