#include "tools/layercheck/LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <tuple>

namespace layercheck {

namespace {

namespace fs = std::filesystem;

// Paragraph matches these words only at the start of a line, so the same words inside a sentence
// or in quotes do not open a rule.
constexpr char kRuleStart[] = "Must not depend on";
constexpr char kTestsRuleStart[] = "Its tests must not depend on";
constexpr char kExceptionsStart[] = "Exceptions:";
// The form that lifted a rule from below, no longer read: a README that
// still has it is told where its exception belongs.
constexpr char kOldAllowStart[] = "May depend on";

// The libraries a rule may name, each with the headers that are theirs.
bool LibraryHeader(const std::string& name, const std::string& header, bool& known) {
    // `known` says only whether `name` is a library listed here, whatever the header.
    // BacktickedNames passes an empty header just to learn that. For Qt, <QWidget> matches (Q then
    // a capital) and <QtCore/QString> matches by its "Qt" prefix, but <qstring.h> and a bare <Q>
    // do not.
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

// Folder names in rules end in '/', as in `platform/`; every other name must be a known library.
bool IsFolderName(const std::string& name) {
    return !name.empty() && name.back() == '/';
}

// The whole file is read as bytes; a file that cannot be opened gives no text and so no includes.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Only these four extensions are scanned; every other file is ignored unless it is a README.md.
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
    // The first folder is passed over, and the file name itself is never looked at. So
    // "tests/a.cpp" is false, while "platform/tests/a.cpp" and "platform/ui/tests/sub/b.cpp" are
    // true.
    bool top = true;
    for (const fs::path& part : relative.parent_path()) {
        if (!top && part == "tests") return true;
        top = false;
    }
    return false;
}

// Dropping the extension makes "platform/ui/Dialog.h" and "platform/ui/Dialog.cpp" one component,
// "platform/ui/Dialog", so a .cpp including its own header adds no edge.
std::string ComponentOf(const fs::path& relative) {
    fs::path component = relative;
    component.replace_extension();
    return component.generic_string();
}

// Where one component includes another first.
struct Edge {
    // Only the first include between two components is kept: IncludeCycles adds edges with
    // emplace, which leaves an existing entry alone.
    std::string file;
    int line = 0;
    std::string header;
};
using Graph = std::map<std::string, std::map<std::string, Edge>>;

// Groups of components that reach each other (strongly connected, two or
// more), each sorted; Tarjan's algorithm.
class Groups {
public:
    // Every node that is reached must also be a key of the graph, because Visit calls at().
    // IncludeCycles makes a key for every source, and only sources are targets. Groups appear in
    // `result` in the order Visit finishes them.
    explicit Groups(const Graph& graph) : m_graph(graph) {
        for (const auto& [node, edges] : graph)
            if (!m_index.count(node)) Visit(node);
    }
    std::vector<std::vector<std::string>> result;

private:
    void Visit(const std::string& node) {
        // m_index is the order of discovery; m_low is the lowest index reachable through nodes
        // still on the stack.
        m_index[node] = m_low[node] = m_next++;
        m_stack.push_back(node);
        m_onStack.insert(node);
        for (const auto& [to, edge] : m_graph.at(node)) {
            if (!m_index.count(to)) {
                Visit(to);
                m_low[node] = std::min(m_low[node], m_low[to]);
            } else if (m_onStack.count(to)) {
                m_low[node] = std::min(m_low[node], m_index[to]);
            }
        }
        // A node whose low value equals its own index is the root of its group; everything above
        // it on the stack belongs to that group.
        if (m_low[node] != m_index[node]) return;
        std::vector<std::string> group;
        std::string member;
        do {
            member = m_stack.back();
            m_stack.pop_back();
            m_onStack.erase(member);
            group.push_back(member);
        } while (member != node);
        // Single components are not cycles here. Self edges never exist, because IncludeCycles
        // drops includes within one component.
        if (group.size() < 2) return;
        std::sort(group.begin(), group.end());
        result.push_back(std::move(group));
    }
    const Graph& m_graph;
    std::map<std::string, int> m_index, m_low;
    std::vector<std::string> m_stack;
    std::set<std::string> m_onStack;
    int m_next = 0;
};

// The shortest cycle from start back to it inside the group (breadth first).
std::vector<std::string> ShortestCycle(const Graph& graph, const std::string& start,
                                       const std::set<std::string>& group) {
    // Breadth first search takes nodes in order of distance, so the first edge back to start
    // closes a shortest cycle. With a->b, b->c, c->a and b->a, processing b finds b->a first and
    // gives a, b, a. Start is never queued again, because the edge back to it returns before the
    // cameFrom check.
    std::map<std::string, std::string> cameFrom;
    std::vector<std::string> queue{start};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::string node = queue[i];
        for (const auto& [to, edge] : graph.at(node)) {
            if (!group.count(to)) continue;
            if (to == start) {
                std::vector<std::string> cycle{start};
                // This walks the parents back from the last node to start, putting each one right
                // after start, so the cycle reads in include order.
                for (std::string at = node; at != start; at = cameFrom[at]) cycle.insert(cycle.begin() + 1, at);
                cycle.push_back(start);
                return cycle;
            }
            if (cameFrom.count(to)) continue;
            cameFrom[to] = node;
            queue.push_back(to);
        }
    }
    return {};
}

struct Rule {
    std::string folder;                  // relative, ending in '/'; "" for the top
    std::vector<std::string> names;      // for the folder's library code
    std::vector<std::string> testsNames; // for its tests/ folders
    std::vector<Exception> exceptions;   // places below the folder that a name does not bind
};

// Whether the rule makes an exception of name for the file.
bool Excepted(const Rule& rule, const std::string& file, const std::string& name) {
    // The place must be a prefix of the file path. Places end in '/', so "platform/ui/" does not
    // cover "platform/uix/".
    for (const Exception& e : rule.exceptions)
        if (file.rfind(e.folder, 0) == 0 && std::find(e.names.begin(), e.names.end(), name) != e.names.end())
            return true;
    return false;
}

// The paragraph that starts a line with start, up to the next blank line or
// the end ("" when there is none). The words elsewhere (in quotes) are no rule.
std::string Paragraph(const std::string& readme, const std::string& start) {
    // Only the first occurrence that begins a line counts. The paragraph keeps its opening words
    // and ends at the first empty line; a line holding only spaces does not end it.
    std::size_t at = 0;
    for (at = readme.find(start); at != std::string::npos; at = readme.find(start, at + 1))
        if (at == 0 || readme[at - 1] == '\n') break;
    if (at == std::string::npos) return {};
    std::size_t end = readme.find("\n\n", at);
    if (end == std::string::npos) end = readme.size();
    return readme.substr(at, end - at);
}

// The backticked names of a text, each a folder or a known library.
std::vector<std::string> BacktickedNames(const std::string& text, const std::string& start,
                                         std::vector<std::string>& problems) {
    std::vector<std::string> names;
    // Backticks are paired in order; the text between a closing backtick and the next opening one
    // is not a name.
    for (std::size_t open = text.find('`'); open != std::string::npos;) {
        const std::size_t close = text.find('`', open + 1);
        // An unclosed backtick stops the scan, and the names before it are still returned.
        if (close == std::string::npos) {
            problems.push_back("an unclosed backtick in the \"" + start + "\" paragraph");
            break;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        bool known = IsFolderName(name);
        // Unknown names are reported and left out, so a misspelt library name checks nothing.
        if (!known) LibraryHeader(name, "", known);
        if (known)
            names.push_back(name);
        else
            problems.push_back("\"" + start + "\" names `" + name +
                               "`, which is neither a folder (ending in /) nor a known library");
        open = text.find('`', close + 1);
    }
    return names;
}

// The backticked names of the paragraph that starts a line with start.
std::vector<std::string> RuleNames(const std::string& readme, const std::string& start,
                                   std::vector<std::string>& problems) {
    // A README without this paragraph has no such rule and no problem.
    const std::string paragraph = Paragraph(readme, start);
    if (paragraph.empty()) return {};
    const std::size_t problemsBefore = problems.size();
    std::vector<std::string> names = BacktickedNames(paragraph, start, problems);
    // "Names nothing" is said only when no other problem was reported for this paragraph, so a
    // paragraph holding just a bad name gets one message, not two.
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

std::vector<Exception> Exceptions(const std::string& readme, const std::string& folder,
                                  std::vector<std::string>& problems) {
    std::vector<Exception> out;
    const std::string paragraph = Paragraph(readme, kExceptionsStart);
    if (paragraph.empty()) return out;
    const std::size_t problemsBefore = problems.size();
    // The rules are parsed again here only to learn which names are forbidden. Their problems are
    // dropped, because CheckTree reports them when it reads the rules.
    std::vector<std::string> ruleProblems; // told with the rules themselves
    std::vector<std::string> forbidden = ForbiddenNames(readme, ruleProblems);
    for (const std::string& name : TestsForbiddenNames(readme, ruleProblems))
        forbidden.push_back(name);
    // The items: a line that starts with "- " and the lines that follow it.
    std::vector<std::string> items;
    std::istringstream lines(paragraph);
    std::string line;
    std::getline(lines, line); // the paragraph's heading
    // Lines before the first "- " item are ignored; later lines join the item above, separated by
    // a space.
    while (std::getline(lines, line)) {
        if (line.rfind("- ", 0) == 0)
            items.push_back(line.substr(2));
        else if (!items.empty())
            items.back() += " " + line;
    }
    for (const std::string& item : items) {
        const std::vector<std::string> names = BacktickedNames(item, kExceptionsStart, problems);
        if (names.empty()) {
            problems.push_back("an exception names no place in backticks: " + item);
            continue;
        }
        // The first backticked name is the place and the rest are the names it lifts. For a README
        // in platform/, "- `platform/ui/` may use `Qt`" gives {"platform/ui/", {"Qt"}}.
        Exception e{names.front(), {names.begin() + 1, names.end()}};
        // The place must be a folder strictly below the README's folder; for the top README, whose
        // folder is "", any folder qualifies.
        if (!IsFolderName(e.folder) || e.folder.rfind(folder, 0) != 0 || e.folder == folder) {
            problems.push_back("an exception's place `" + e.folder + "` is no folder below " +
                               (folder.empty() ? std::string("the top") : folder));
            continue;
        }
        if (e.names.empty())
            problems.push_back("the exception for `" + e.folder + "` names nothing it lifts");
        for (const std::string& name : e.names)
            if (std::find(forbidden.begin(), forbidden.end(), name) == forbidden.end())
                problems.push_back("the exception for `" + e.folder + "` names `" + name +
                                   "`, which this README's rules do not forbid");
        // An exception that lifts nothing, or lifts a name that is not forbidden, is reported but
        // still kept.
        out.push_back(std::move(e));
    }
    if (out.empty() && problems.size() == problemsBefore)
        problems.push_back("the \"" + std::string(kExceptionsStart) + "\" paragraph lists no exception");
    return out;
}

bool IncludeMatches(const std::string& name, const std::string& header, bool angle) {
    // Folder names match only quoted includes, by prefix; libraries match only angle includes. So
    // `Qt` matches <QWidget> but not "QWidget".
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
        // Each line is read on its own; spaces or tabs are allowed around '#', as in "  #  include
        // <x>". A directive without < or " after include, or without the closing mark, is skipped.
        // Line numbers start at 1.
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

std::vector<Finding> IncludeCycles(const fs::path& root, const std::vector<fs::path>& sources) {
    std::set<std::string> files;
    for (const fs::path& relative : sources) files.insert(relative.generic_string());
    Graph graph;
    for (const fs::path& relative : sources) {
        const std::string from = ComponentOf(relative);
        auto& edges = graph[from];
        for (const Include& inc : Includes(ReadFile(root / relative))) {
            if (inc.angle) continue;
            // A quoted include is looked up first from the root and then from the including file's
            // folder. The first candidate that is a scanned source wins; angle includes and
            // headers that are not sources add no edge.
            for (const fs::path& candidate : {fs::path(inc.header), relative.parent_path() / inc.header}) {
                const std::string header = candidate.lexically_normal().generic_string();
                if (!files.count(header)) continue;
                const std::string to = ComponentOf(header);
                if (to != from) edges.emplace(to, Edge{relative.generic_string(), inc.line, header});
                break;
            }
        }
    }
    std::vector<Finding> findings;
    for (const std::vector<std::string>& group : Groups(graph).result) {
        const std::vector<std::string> cycle =
            ShortestCycle(graph, group.front(), std::set<std::string>(group.begin(), group.end()));
        std::string names, steps;
        // For the cycle a, b, a this gives "a -> b -> a" and steps like "a.h:3 includes b.h,
        // b.cpp:5 includes a.h"; each step names the real file, not the component.
        for (std::size_t k = 0; k + 1 < cycle.size(); ++k) {
            const Edge& edge = graph.at(cycle[k]).at(cycle[k + 1]);
            names += cycle[k] + " -> ";
            steps += (k ? ", " : "") + edge.file + ":" + std::to_string(edge.line) + " includes " + edge.header;
        }
        names += cycle.back();
        std::string message = "include cycle between components: " + names + " (" + steps + ")";
        // A cycle that passes through the whole group has group.size() + 1 entries; the count is
        // added only when the shortest cycle leaves some members out.
        if (group.size() + 1 > cycle.size())
            message += "; " + std::to_string(group.size()) + " components reach each other";
        // The finding sits at the include that starts the cycle, and the sort below orders
        // findings by file and line.
        const Edge& first = graph.at(cycle[0]).at(cycle[1]);
        findings.push_back({first.file, first.line, message});
    }
    std::sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return findings;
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
        // A README inside a tests folder makes no rule and, not being a source, is not scanned
        // either.
        if (relative.filename() == "README.md" && !InTestsFolder(relative)) {
            std::vector<std::string> problems;
            Rule rule;
            // The top README gets folder "", which prefixes every path, so its rules bind the
            // whole tree.
            rule.folder = relative.has_parent_path() && !relative.parent_path().empty()
                              ? relative.parent_path().generic_string() + "/"
                              : std::string();
            const std::string readme = ReadFile(it->path());
            rule.names = ForbiddenNames(readme, problems);
            rule.testsNames = TestsForbiddenNames(readme, problems);
            rule.exceptions = Exceptions(readme, rule.folder, problems);
            if (!Paragraph(readme, kOldAllowStart).empty())
                problems.push_back("a \"May depend on\" paragraph lifts nothing: the exception belongs in "
                                   "the \"Exceptions:\" paragraph of the README whose rule it is");
            for (const std::string& p : problems)
                findings.push_back({relative.generic_string(), 0, p});
            // A README with exceptions but no rule is dropped, so its exceptions have no effect.
            if (!rule.names.empty() || !rule.testsNames.empty()) rules.push_back(std::move(rule));
        } else if (IsSource(relative)) {
            sources.push_back(relative);
        }
    }
    if (ec) findings.push_back({root.string(), 0, "cannot read the tree: " + ec.message()});
    // Sorting makes the rule findings come in path order, whatever order the directory walk used.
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
                // A quoted include of a header under the rule's own folder is never checked
                // against that rule. So a README cannot forbid its own code from one of its
                // subfolders; this skip does not apply to the top README.
                if (!inc.angle && !rule->folder.empty() && inc.header.rfind(rule->folder, 0) == 0) continue;
                // A file under a tests folder is held to the tests' names of every applying rule,
                // and all other code to the library names.
                for (const std::string& name : test ? rule->testsNames : rule->names)
                    if (IncludeMatches(name, inc.header, inc.angle) && !Excepted(*rule, file, name))
                        findings.push_back({file, inc.line,
                                            "includes " + std::string(inc.angle ? "<" : "\"") + inc.header +
                                                (inc.angle ? ">" : "\"") + ", but " + rule->folder +
                                                "README.md says " + (test ? "its tests" : "it") +
                                                " must not depend on `" + name + "`"});
            }
    }
    // Cycle findings come after all rule findings and are sorted only among themselves.
    for (Finding& cycle : IncludeCycles(root, sources)) findings.push_back(std::move(cycle));
    return findings;
}

} // namespace layercheck
