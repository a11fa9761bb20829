#pragma once
// Rows of the tests database as the download program reads and writes them
// (the suite's: one code-and-name record per lookup table, one test of
// TAB_PROVE), and the texts of a test handed to the run-file builder.
#include <string>

#include "suite/TestsDatabaseRows.h"

namespace scarvon {

// The tests database's rows are the suite's, one type for both programs.
using trelvo::tagCAMPIONATO_DB;
using trelvo::tagPILOTA_DB;
using trelvo::tagPISTA_DB;
using trelvo::tagPROVA_DB;
using trelvo::tagVEICOLO_DB;

// The texts of one test as the download dialogs hand them to the run-file builder.
struct tagINFO_PROVA {
    std::string runName;
    std::string testName;
    std::string vehicle;
    std::string track;
    std::string driver;
    std::string comment;      // the run builder keeps at most 200 characters
    std::string championship; // kept in a field of at most 40 characters; the download dialogs leave it empty
};

} // namespace scarvon
