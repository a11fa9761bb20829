// fenno_sqlbuild <output.db> <input.sql | --texts <folder> <database name>>...
// fenno_sqlbuild --help
//
// Builds a fresh SQLite database from SQL text: the statements of the input
// files run in the order given; "--texts" inserts, at its place in that order,
// the rows of the language text sources in <folder> (resources/texts) that
// belong to <database name>, one row per text with its ten language columns.
// Text sources with a problem (a missing or extra key in a language file, a
// changed printf conversion, a malformed line) fail the build. The work is done into a temporary file beside the output that
// is renamed over it only when every statement succeeded. On failure the
// message names the file, the line and the statement, and the output is left
// as it was.
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/textsource/TextSource.h"

namespace {

struct Failure {
    std::string message;
};

// Skips blanks, ';' and comments; gives where the next statement starts.
const char* SkipBlank(const char* p) {
    for (;;) {
        if (*p == '\0') return p;
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end) return p;
            p = end + 2;
        } else {
            return p;
        }
    }
}

int LineOf(const char* text, const char* at) {
    int line = 1;
    for (const char* p = text; p < at; ++p)
        if (*p == '\n') ++line;
    return line;
}

// The statement text for a message: blanks collapsed, at most 200 characters.
std::string Excerpt(const char* begin, const char* end) {
    std::string out;
    bool blank = false;
    for (const char* p = begin; p < end && *p; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += *p;
        if (out.size() >= 200) {
            out += "...";
            break;
        }
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{path + ": cannot read the file"};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Failure{path + ": cannot read the file"};
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (text.find('\0') != std::string::npos)
        throw Failure{path + ": the file holds a NUL byte; it is not SQL text"};
    return text;
}

void RunFile(sqlite3* db, const std::string& path) {
    const std::string text = ReadFile(path);
    const char* base = text.c_str();
    const char* tail = base;
    for (;;) {
        const char* start = SkipBlank(tail);
        if (*start == '\0') break;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, start, -1, &stmt, &tail);
        if (rc != SQLITE_OK) {
            const char* end = std::strchr(start, ';');
            throw Failure{path + ":" + std::to_string(LineOf(base, start)) + ": " + sqlite3_errmsg(db) +
                          "\n  in statement: " + Excerpt(start, end ? end + 1 : start + std::strlen(start))};
        }
        if (!stmt) {
            if (tail == start) break;
            continue;
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            std::string message = path + ":" + std::to_string(LineOf(base, start)) + ": " +
                                  sqlite3_errmsg(db) + "\n  in statement: " + Excerpt(start, tail);
            sqlite3_finalize(stmt);
            throw Failure{message};
        }
        sqlite3_finalize(stmt);
    }
    if (!sqlite3_get_autocommit(db))
        throw Failure{path + ": a transaction is left open at the end of the file"};
}

void InsertTexts(sqlite3* db, const std::string& folder, const std::string& database) {
    const textsource::TextSet texts = textsource::LoadTextFolder(folder);
    if (!texts.Ok()) {
        std::string message = folder + ": the text sources have problems:";
        for (const std::string& e : texts.errors)
            message += "\n  " + e;
        throw Failure{message};
    }
    std::string columns = "CONTROL_ID, CONTROL_NAME";
    for (const textsource::Language& language : textsource::Languages())
        columns += std::string(", ") + language.column;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Failure{folder + ": " + sqlite3_errmsg(db)};
    std::string table;
    sqlite3_stmt* stmt = nullptr;
    auto fail = [&](const std::string& why) {
        if (stmt) sqlite3_finalize(stmt);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw Failure{why};
    };
    for (const auto& [key, values] : texts.rows) {
        if (key.database != database) continue;
        if (key.table != table || !stmt) {
            if (stmt) sqlite3_finalize(stmt);
            stmt = nullptr;
            table = key.table;
            std::string escaped;
            for (char c : table) {
                if (c == ']') escaped += ']';
                escaped += c;
            }
            std::string sql = "INSERT INTO [" + escaped + "] (" + columns + ") VALUES (?, ?";
            for (int n = 0; n < textsource::kLanguageCount; ++n)
                sql += ", ?";
            sql += ")";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                fail(folder + ": " + database + " cannot take the texts of table " + table + ": " +
                     sqlite3_errmsg(db));
        }
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, key.id);
        sqlite3_bind_text(stmt, 2, key.key.c_str(), -1, SQLITE_TRANSIENT);
        // The language columns are named in language-number order, as the texts are kept.
        int column = 3;
        for (const std::string& text : values)
            sqlite3_bind_text(stmt, column++, text.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            fail(folder + ": " + database + ": cannot insert " + key.ToString() + ": " + sqlite3_errmsg(db));
    }
    if (stmt) sqlite3_finalize(stmt);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Failure{folder + ": " + sqlite3_errmsg(db)};
}

void Build(const std::string& output, int count, char** inputs) {
    namespace fs = std::filesystem;
    fs::path parent = fs::path(output).parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    const std::string temp = output + ".building-" + std::to_string(::getpid());
    fs::remove(temp, ec);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK) throw Failure{output + ": cannot create the database: " + sqlite3_errstr(rc)};
        // A scratch file renamed at the end: no journal on disk is needed.
        sqlite3_exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(inputs[i], "--texts") == 0) {
                if (i + 2 >= count) throw Failure{"--texts needs a folder and a database name"};
                InsertTexts(db, inputs[i + 1], inputs[i + 2]);
                i += 2;
            } else {
                RunFile(db, inputs[i]);
            }
        }
        if (sqlite3_close(db) != SQLITE_OK)
            throw Failure{output + ": cannot close the database: " + sqlite3_errmsg(db)};
        db = nullptr;
        fs::rename(temp, output, ec);
        if (ec) throw Failure{output + ": cannot replace the file: " + ec.message()};
    } catch (...) {
        if (db) sqlite3_close_v2(db);
        fs::remove(temp, ec);
        throw;
    }
}

} // namespace

constexpr const char* kUsage =
    "usage: fenno_sqlbuild <output.db> <input.sql | --texts <folder> <database name>>...\n"
    "       fenno_sqlbuild --help\n"
    "Builds a fresh SQLite database from the statements of the SQL files, in the\n"
    "order given; --texts inserts there the rows of the language text sources in\n"
    "<folder> that belong to <database name>.\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // "--texts" takes two words, which may begin with anything; every other word
    // that begins with '-' is an option this tool does not know.
    for (int i = 1; i < argc; ++i) {
        if (i > 1 && std::strcmp(argv[i], "--texts") == 0) {
            i += 2;
            continue;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "fenno_sqlbuild: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        Build(argv[1], argc - 2, argv + 2);
    } catch (const Failure& f) {
        std::fprintf(stderr, "fenno_sqlbuild: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fenno_sqlbuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
