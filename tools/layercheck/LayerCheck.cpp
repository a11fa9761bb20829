#include "tools/layercheck/LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace layercheck {

namespace {

namespace fs = std::filesystem;

constexpr char kRuleStart[] = "Must not depend on";
constexpr char kTestsRuleStart[] = "Its tests must not depend on";

// The libraries a rule may name, each with the headers that are theirs.
bool LibraryHeader(const std::string& name, const std::string& header, bool& known) {
    known = true;
    auto startsWith = [&](const char* prefix) { return header.rfind(prefix, 0) == 0; };
    if (name == "Qt")
        return header.size() > 1 && header[0] == 'Q' &&
               (std::isupper(static_cast<unsigned char>(header[1])) || startsWith("Qt"));
    if (name == "SQLite") return startsWith("sqlite3");
    if (name == "libusb") return startsWith("libusb");
    if (name == "umockdev") return startsWith("umockdev");
    known = false;
    return false;
}

bool IsFolderName(const std::string& name) {
    return !name.empty() && name.back() == '/';
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// Folders never checked: hidden ones, the build trees at the top, and data
// folders below the top.
bool SkipFolder(const fs::path& relative) {
    const std::string name = relative.filename().string();
    if (name.empty() || name[0] == '.') return true;
    const bool top = !relative.has_parent_path() || relative.parent_path().empty();
    if (top) return name.rfind("build", 0) == 0;
    return name == "data";
}

// Whether a file lies in the tests/ folder of a library folder (or below it);
// the top-level tests/ is a library of its own.
bool InTestsFolder(const fs::path& relative) {
    bool top = true;
    for (const fs::path& part : relative.parent_path()) {
        if (!top && part == "tests") return true;
        top = false;
    }
    return false;
}

struct Rule {
    std::string folder;                  // relative, ending in '/'; "" for the top
    std::vector<std::string> names;      // for the folder's library code
    std::vector<std::string> testsNames; // for its tests/ folders
};

// The backticked names of the paragraph that starts a line with start.
std::vector<std::string> RuleNames(const std::string& readme, const std::string& start,
                                   std::vector<std::string>& problems) {
    std::vector<std::string> names;
    const std::size_t problemsBefore = problems.size();
    // The rule starts a line; the words elsewhere (in quotes) are no rule.
    std::size_t at = 0;
    for (at = readme.find(start); at != std::string::npos; at = readme.find(start, at + 1))
        if (at == 0 || readme[at - 1] == '\n') break;
    if (at == std::string::npos) return names;
    // The paragraph: up to the next blank line or the end.
    std::size_t end = readme.find("\n\n", at);
    if (end == std::string::npos) end = readme.size();
    const std::string paragraph = readme.substr(at, end - at);
    for (std::size_t open = paragraph.find('`'); open != std::string::npos;) {
        const std::size_t close = paragraph.find('`', open + 1);
        if (close == std::string::npos) {
            problems.push_back("an unclosed backtick in the \"" + start + "\" paragraph");
            break;
        }
        const std::string name = paragraph.substr(open + 1, close - open - 1);
        bool known = IsFolderName(name);
        if (!known) LibraryHeader(name, "", known);
        if (known)
            names.push_back(name);
        else
            problems.push_back("\"" + start + "\" names `" + name +
                               "`, which is neither a folder (ending in /) nor a known library");
        open = paragraph.find('`', close + 1);
    }
    if (names.empty() && problems.size() == problemsBefore)
        problems.push_back("the \"" + start + "\" paragraph names nothing in backticks to check");
    return names;
}

} // namespace

std::vector<std::string> ForbiddenNames(const std::string& readme, std::vector<std::string>& problems) {
    return RuleNames(readme, kRuleStart, problems);
}

std::vector<std::string> TestsForbiddenNames(const std::string& readme, std::vector<std::string>& problems) {
    return RuleNames(readme, kTestsRuleStart, problems);
}

bool IncludeMatches(const std::string& name, const std::string& header, bool angle) {
    if (IsFolderName(name)) return !angle && header.rfind(name, 0) == 0;
    bool known = false;
    return angle && LibraryHeader(name, header, known);
}

std::vector<Include> Includes(const std::string& source) {
    std::vector<Include> out;
    std::istringstream in(source);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
        i = line.find_first_not_of(" \t", i + 7);
        if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) continue;
        const char close = line[i] == '<' ? '>' : '"';
        const std::size_t end = line.find(close, i + 1);
        if (end == std::string::npos) continue;
        out.push_back({line.substr(i + 1, end - i - 1), line[i] == '<', number});
    }
    return out;
}

std::vector<Finding> CheckTree(const fs::path& root) {
    std::vector<Finding> findings;
    std::vector<Rule> rules;
    std::vector<fs::path> sources;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(root);
        if (it->is_directory(ec)) {
            // A build tree anywhere (it holds a CMakeCache.txt) is not source.
            if (SkipFolder(relative) || fs::exists(it->path() / "CMakeCache.txt", ec))
                it.disable_recursion_pending();
            continue;
        }
        if (relative.filename() == "README.md" && !InTestsFolder(relative)) {
            std::vector<std::string> problems;
            Rule rule;
            rule.folder = relative.has_parent_path() && !relative.parent_path().empty()
                              ? relative.parent_path().generic_string() + "/"
                              : std::string();
            const std::string readme = ReadFile(it->path());
            rule.names = ForbiddenNames(readme, problems);
            rule.testsNames = TestsForbiddenNames(readme, problems);
            for (const std::string& p : problems)
                findings.push_back({relative.generic_string(), 0, p});
            if (!rule.names.empty() || !rule.testsNames.empty()) rules.push_back(std::move(rule));
        } else if (IsSource(relative)) {
            sources.push_back(relative);
        }
    }
    if (ec) findings.push_back({root.string(), 0, "cannot read the tree: " + ec.message()});
    std::sort(sources.begin(), sources.end());
    for (const fs::path& relative : sources) {
        const std::string file = relative.generic_string();
        std::vector<const Rule*> applying;
        for (const Rule& rule : rules)
            if (file.rfind(rule.folder, 0) == 0) applying.push_back(&rule);
        if (applying.empty()) continue;
        // Library code keeps the "Must not depend on" rules, tests the tests' rules.
        const bool test = InTestsFolder(relative);
        for (const Include& inc : Includes(ReadFile(root / relative)))
            for (const Rule* rule : applying) {
                if (!inc.angle && !rule->folder.empty() && inc.header.rfind(rule->folder, 0) == 0) continue;
                for (const std::string& name : test ? rule->testsNames : rule->names)
                    if (IncludeMatches(name, inc.header, inc.angle))
                        findings.push_back({file, inc.line,
                                            "includes " + std::string(inc.angle ? "<" : "\"") + inc.header +
                                                (inc.angle ? ">" : "\"") + ", but " + rule->folder +
                                                "README.md says " + (test ? "its tests" : "it") +
                                                " must not depend on `" + name + "`"});
            }
    }
    return findings;
}

} // namespace layercheck
