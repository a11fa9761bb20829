#pragma once
// The analysis program's crash report: when a fatal signal arrives, the
// numbered text report NNNNNN_Error.loe and the dump NNNNNN_Error.dmp are
// written into the program folder, the next number is stored in the main
// settings file ([Bug_Trace] ErrorNumber; after 10000 the numbering starts
// again at 0), the end notice is written to the standard error, a fresh
// process is started that shows it with the report's name in a message box
// (both naming the sender of a signal another process sent), and the
// program ends. Everything the handler needs is prepared by Install.
#include <string>

#include "analysis/foundations/XExceptionHandler.h"

namespace trelvo {

struct CCrashReportSettings {
    std::string programFolder; // without a trailing separator
    std::string iniPath;       // the main settings file
    std::string heading;       // program name and release text
    std::string reportSuffix = "_Error.loe";
    std::string dumpSuffix = "_Error.dmp";
    int reportNumber = 0;  // as read from the settings file (0..10000)
    std::string endNotice; // shown before the program ends
    // Added on a line of its own for a signal another process sent, its "%d"
    // the sender's process id (empty: nothing added).
    std::string sentNotice;
    // The executable that shows the end notice and the report's name in a
    // message box once the faulting program has ended (empty: none), and the
    // box's caption.
    std::string noticeProgram;
    std::string noticeCaption;
};

class CCrashReport {
public:
    // Prepares the report for the process and installs the fatal-signal
    // handler. False when the handler could not be installed.
    static bool Install(const CCrashReportSettings& settings);

    // The report file name for a number ("%06d%s").
    static std::string ReportFileName(int number, const std::string& suffix);

    // Writes the report, the dump and the next number for a fault (inside the
    // handler: async-signal-safe).
    static void WriteCrashReport(const CXExceptionHandler& fault) noexcept;
};

} // namespace trelvo
