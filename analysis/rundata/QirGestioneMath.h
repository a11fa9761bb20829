#pragma once
// The math manager of a run: the list of math-channel definitions and the list
// of named constants, read from and written to math-channel files (.QMC, in
// the profile format: read through the profile functions, written in one
// piece) in the program's MATHCHANNELS folder, the default set,
// and the computation of one math channel of a run (compile its formula, then
// run the program over its samples).
#include <string>
#include <vector>

#include "analysis/rundata/QirMathCompiler.h"
#include "analysis/rundata/QirMathEvaluator.h"
#include "analysis/rundata/QirMathTables.h"
#include "platform/WinTypes.h"

namespace trelvo {

class IQirMathRun;

class CQirGestioneMath {
public:
    explicit CQirGestioneMath(const BYTE* unitSystemFlag = nullptr);
    virtual ~CQirGestioneMath();
    CQirGestioneMath(const CQirGestioneMath&) = delete;
    CQirGestioneMath& operator=(const CQirGestioneMath&) = delete;

    // The byte that selects miles and feet when it is 1 (not owned).
    void SetUnitSystemFlag(const BYTE* flag) { m_unitFlag = flag; }
    const BYTE* GetUnitSystemFlag() const { return m_unitFlag; }

    // Compiles the formula of the run's channel and computes its samples:
    // 1 on success, 0 on a compile error (the samples keep their values; the
    // error is kept for GetLastCompileError) or when the evaluation cannot run.
    LONG ComputeChannel(IQirMathRun& run, int channel);
    // Code and position of the last compile result (0 after a success).
    LONG GetLastCompileError(LONG* position = nullptr) const;

    // Rewrites the default file with the default set and creates the user's
    // file with it when missing; TRUE when the user's file had to be created.
    // The lists hold the default set afterwards. A default file this process
    // found intact is not read again while its stamp shows no change.
    BOOL EnsureDefinitionFiles();
    // Empties both lists and reads the user's file. The file is parsed once
    // per change in a process (its stamp tells, see platform::FileStamp, and
    // the program's own saves), so opening one run after another reads it once.
    void LoadDefinitions();
    // How many times this process has read the math-channel files (a user's
    // file parsed, a default file compared with the default set).
    static unsigned long GetDefinitionFileReads();
    // Forgets what this process knows of the file at path, or of every file
    // when path is empty: its next use reads it again.
    static void ForgetDefinitionFiles(const std::string& path = "");
    // Empties both lists and reads the file at path; *version gets its
    // "Version" (0 when missing). FALSE when the file does not exist.
    BOOL LoadDefinitionsFromFile(const std::string& path, LONG* version = nullptr);
    // Writes both lists; an empty path means the user's file. The file is
    // replaced whole: FALSE, with the old file kept, when a write fails or
    // when a definition or constant has no name (the reader ends its list at
    // the first empty name, so everything after it would be lost).
    BOOL SaveDefinitions(const std::string& path = "");
    // TRUE when a definition or constant with this name reads back from a
    // file: a name that is empty as a text ends the list there.
    static BOOL IsListableName(const std::string& name);
    // The position of the first definition, or constant, without a listable
    // name; -1 when every one has one.
    int FindUnnamedDefinition() const;
    int FindUnnamedConstant() const;
    // Empties both lists and fills them with the default set.
    void BuildDefaultDefinitions();
    // The MATHCHANNELS folder, or a file in it (found without regard to case).
    static std::string GetMathChannelPath(const std::string& name = "");

    std::vector<tagMATH_CHANNEL>& GetDefinitions() { return m_definitions; }
    const std::vector<tagMATH_CHANNEL>& GetDefinitions() const { return m_definitions; }
    std::vector<tagMATH_CONSTANT>& GetConstants() { return m_constants; }
    const std::vector<tagMATH_CONSTANT>& GetConstants() const { return m_constants; }

    // Copies of the lists into and out of other lists of the same records. A
    // list holding an entry without a name is refused (FALSE, own list kept).
    BOOL CopyDefinitionsFrom(const std::vector<tagMATH_CHANNEL>& from);
    void CopyDefinitionsTo(std::vector<tagMATH_CHANNEL>& to) const { to = m_definitions; }
    BOOL CopyConstantsFrom(const std::vector<tagMATH_CONSTANT>& from);
    void CopyConstantsTo(std::vector<tagMATH_CONSTANT>& to) const { to = m_constants; }

    // The first definition whose insert field is 1, or the first after a
    // position: TRUE with a copy and its position, FALSE when there is none.
    BOOL FindFirstInserted(tagMATH_CHANNEL* out, int* position) const;
    BOOL FindNextInserted(int after, tagMATH_CHANNEL* out, int* position) const;

    CQirMathCompiler& GetCompiler() { return m_compiler; }
    CQirMathEvaluator& GetEvaluator() { return m_evaluator; }

private:
    void ReadFile(const std::string& path);
    // Writes both lists to path, replacing the file whole.
    BOOL WriteFile(const std::string& path) const;
    std::string BuildFileText() const;

    const BYTE* m_unitFlag = nullptr;
    std::vector<tagMATH_CHANNEL> m_definitions;
    std::vector<tagMATH_CONSTANT> m_constants;
    CQirMathCompiler m_compiler;
    CQirMathEvaluator m_evaluator;
    LONG m_lastError = 0;
    LONG m_lastPosition = 0;
};

} // namespace trelvo
