#include "analysis/rundata/TrackPositions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/File.h"

namespace trelvo {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A cursor over one line with the number readers a point line needs; every
// reader skips the white space before its field, as the line's format allows.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : m_text(text) {}

    void SkipBlanks() {
        while (m_at < m_text.size() && IsBlank(m_text[m_at]))
            ++m_at;
    }
    bool Int(std::int32_t& value) {
        SkipBlanks();
        std::size_t at = m_at;
        if (at < m_text.size() && m_text[at] == '+') ++at;
        if (at > m_at && at < m_text.size() && m_text[at] == '-') return false;
        std::int64_t v = 0;
        const char* first = m_text.data() + at;
        const char* last = m_text.data() + m_text.size();
        auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            return false;
        value = static_cast<std::int32_t>(v);
        m_at = static_cast<std::size_t>(end - m_text.data());
        return true;
    }
    bool Real(double& value) {
        SkipBlanks();
        std::size_t at = m_at;
        if (at < m_text.size() && m_text[at] == '+') ++at;
        if (at > m_at && at < m_text.size() && m_text[at] == '-') return false;
        const char* first = m_text.data() + at;
        const char* last = m_text.data() + m_text.size();
        double v = 0.0;
        auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || !std::isfinite(v)) return false;
        value = v;
        m_at = static_cast<std::size_t>(end - m_text.data());
        return true;
    }
    bool Literal(std::string_view literal) {
        if (m_text.substr(m_at, literal.size()) != literal) return false;
        m_at += literal.size();
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

// Splits a log into lines as its bytes arrive, checks the first line and
// parses the others, keeping every bound.
class PositionLogParser {
public:
    explicit PositionLogParser(std::vector<tagTRACK_POSITION>& points) : m_points(points) { points.clear(); }

    // False once nothing more is wanted (not a log, or the point bound reached).
    bool Feed(std::string_view bytes) {
        for (char c : bytes) {
            if (c == '\n') {
                if (!EndLine()) return false;
                continue;
            }
            if (m_line.size() < kMaxPositionLogLine)
                m_line.push_back(c);
            else
                m_overlong = true;
        }
        return true;
    }
    bool Finish() {
        if (!m_line.empty() || m_overlong || !m_sawFirst) EndLine();
        return m_isLog;
    }

private:
    bool EndLine() {
        const bool overlong = m_overlong;
        m_overlong = false;
        if (!m_sawFirst) {
            m_sawFirst = true;
            m_isLog = m_line.find("log_ck") != std::string::npos;
            m_line.clear();
            return m_isLog;
        }
        tagTRACK_POSITION point;
        if (!overlong && ParsePositionLogLine(m_line, point)) m_points.push_back(point);
        m_line.clear();
        return m_points.size() < kMaxPositionLogPoints;
    }

    std::vector<tagTRACK_POSITION>& m_points;
    std::string m_line;
    bool m_overlong = false;
    bool m_sawFirst = false;
    bool m_isLog = false;
};

// Linear interpolation between a and b at time t (b's time differs from a's).
double Lerp(double a, double b, double ta, double tb, double t) {
    return a + (b - a) * (t - ta) / (tb - ta);
}

std::int32_t TruncateToWord(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(v);
}

} // namespace

std::string PositionLogPath(const std::string& runPath) {
    if (runPath.size() < 3) return runPath + "txt";
    std::string tail = runPath.substr(runPath.size() - 3);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == "txt") return runPath;
    return runPath.substr(0, runPath.size() - 3) + "txt";
}

bool ParsePositionLogLine(std::string_view line, tagTRACK_POSITION& point) {
    LineCursor cursor(line);
    tagTRACK_POSITION p;
    std::int32_t time = 0;
    double ignored = 0.0;
    if (!cursor.Int(time) || !cursor.Int(p.words[0]) || !cursor.Int(p.words[1]) || !cursor.Literal(".000000"))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!cursor.Real(ignored)) return false;
    double* fields[6] = {&p.x, &p.y, &p.z, &p.vx, &p.vy, &p.vz};
    for (double* field : fields)
        if (!cursor.Real(*field)) return false;
    if (time < 0 || time > kMaxTrackTimeMs) return false;
    p.words[2] = time;
    point = p;
    return true;
}

bool ParsePositionLog(std::string_view text, std::vector<tagTRACK_POSITION>& points) {
    PositionLogParser parser(points);
    parser.Feed(text);
    const bool ok = parser.Finish();
    if (!ok) points.clear();
    return ok;
}

bool ReadPositionLog(const std::string& path, std::vector<tagTRACK_POSITION>& points) {
    points.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
    PositionLogParser parser(points);
    try {
        std::vector<char> chunk(65536);
        for (;;) {
            const UINT got = file.Read(chunk.data(), static_cast<UINT>(chunk.size()));
            if (got == 0) break;
            if (!parser.Feed(std::string_view(chunk.data(), got))) break;
        }
    } catch (const CFileException&) {
        file.Abort();
        points.clear();
        return false;
    }
    file.Abort();
    const bool ok = parser.Finish();
    if (!ok) points.clear();
    return ok;
}

namespace {

// Points of the result of resampling a source whose last point lies at last ms.
std::size_t ResampledCount(std::int32_t last) {
    return std::min<std::size_t>(static_cast<std::size_t>(last) / 100 + 1, kMaxTrackPoints);
}

// Point k of the result, between source points a and b.
tagTRACK_POSITION ResampledPoint(const tagTRACK_POSITION& a, const tagTRACK_POSITION& b, std::size_t k) {
    const double t = 100.0 * static_cast<double>(k);
    tagTRACK_POSITION p;
    const double ta = a.Time();
    const double tb = b.Time();
    if (ta == tb) {
        p = a;
    } else {
        p.x = Lerp(a.x, b.x, ta, tb, t);
        p.y = Lerp(a.y, b.y, ta, tb, t);
        p.z = Lerp(a.z, b.z, ta, tb, t);
        p.vx = Lerp(a.vx, b.vx, ta, tb, t);
        p.vy = Lerp(a.vy, b.vy, ta, tb, t);
        p.vz = Lerp(a.vz, b.vz, ta, tb, t);
        p.words[0] = TruncateToWord(Lerp(a.words[0], b.words[0], ta, tb, t));
        p.words[1] = TruncateToWord(Lerp(a.words[1], b.words[1], ta, tb, t));
    }
    p.words[2] = static_cast<std::int32_t>(100 * k);
    return p;
}

// The first source index of the pair that encloses result point k's time: j
// walks forward through the source, and the pair (j, j + 1) is the one whose
// times enclose T, or an end pair when T lies outside them.
std::size_t AdvancePair(const tagTRACK_POSITION* in, std::size_t n, std::size_t j, std::size_t k) {
    const double t = 100.0 * static_cast<double>(k);
    while (j + 2 < n && static_cast<double>(in[j + 1].Time()) <= t)
        ++j;
    return j;
}

// Source points a resampling in place keeps aside (the pairs it still reads
// after their places were written); a source with more goes through a copy.
constexpr std::size_t kInPlaceTail = 64;

} // namespace

bool ResampleTrack(const std::vector<tagTRACK_POSITION>& in, std::vector<tagTRACK_POSITION>& out) {
    out.clear();
    if (in.empty() || in.back().Time() < 0) return false;
    const std::size_t count = ResampledCount(in.back().Time());
    if (in.size() == 1) {
        out.assign(count, in[0]);
        return true;
    }
    // Every point is written in full, so none is made before it is known.
    out.reserve(count);
    std::size_t j = 0;
    for (std::size_t k = 0; k < count; ++k) {
        j = AdvancePair(in.data(), in.size(), j, k);
        out.push_back(ResampledPoint(in[j], in[j + 1], k));
    }
    return true;
}

bool ResampleTrackInPlace(ZozVector<tagTRACK_POSITION>& points) {
    const std::size_t n = points.size();
    if (n == 0 || points.back().Time() < 0) {
        points.clear();
        return false;
    }
    const std::size_t count = ResampledCount(points.back().Time());
    if (n == 1) {
        const tagTRACK_POSITION only = points[0];
        points.assign(count, only);
        return true;
    }
    // Point k is written over source point k. Up to the first k whose pair
    // starts before k (a source sparser than the result, or its end), every
    // pair still lies ahead of what was written; from there on the pairs read
    // (from that pair's first point on, as j never goes back) are kept aside.
    std::size_t j = 0, firstBehind = count;
    for (std::size_t k = 0; k < count; ++k) {
        j = AdvancePair(points.data(), n, j, k);
        if (j < k) {
            firstBehind = k;
            break;
        }
    }
    const std::size_t tailFrom = firstBehind < count ? j : n;
    if (n - tailFrom > kInPlaceTail) {
        ZozVector<tagTRACK_POSITION> out;
        out.reserve(count);
        j = 0;
        for (std::size_t k = 0; k < count; ++k) {
            j = AdvancePair(points.data(), n, j, k);
            out.push_back(ResampledPoint(points[j], points[j + 1], k));
        }
        points.swap(out);
        return true;
    }
    tagTRACK_POSITION tail[kInPlaceTail];
    std::copy(points.begin() + static_cast<std::ptrdiff_t>(tailFrom), points.end(), tail);
    if (count > n) points.resize(count);
    tagTRACK_POSITION* p = points.data();
    auto source = [&](std::size_t i, std::size_t k) -> const tagTRACK_POSITION& {
        return i < k ? tail[i - tailFrom] : p[i];
    };
    j = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k < firstBehind) {
            j = AdvancePair(p, n, j, k);
        } else {
            const double t = 100.0 * static_cast<double>(k);
            while (j + 2 < n && static_cast<double>(source(j + 1, k).Time()) <= t)
                ++j;
        }
        p[k] = ResampledPoint(source(j, k), source(j + 1, k), k);
    }
    points.resize(count);
    return true;
}

} // namespace trelvo
