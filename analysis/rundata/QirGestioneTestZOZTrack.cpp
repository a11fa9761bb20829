// The track of an opened run: built from the GPS measure (Earth-centred
// positions turned into a local horizontal frame) or from the position log
// beside the run file, resampled to one point every 100 ms, centred, and the
// source of the distance buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "platform/Folders.h"

namespace trelvo {

namespace {

// pi/2 as the single-precision value the orientation uses.
constexpr double kHalfPi = 1.5707963705062866;
// Start values of the extent that any counted coordinate replaces; when no point is counted, the
// box stays inverted.
constexpr double kNoMinimum = 1e300;
constexpr double kNoMaximum = -1e300;

// Track velocities are in m/s: GPS speeds are km/h (mph in imperial units)
// scaled from cm/s by these factors.
constexpr double kGpsSpeedMetric = 0.036;
constexpr double kGpsSpeedImperial = 0.036 * 0.6213712;

// Only current is written; for 0, 3 and 0 it becomes 1.
void SmoothInPlace(double& previous, double& current, double next) {
    current = (previous + current + next) / 3.0;
}

} // namespace

// Swapping with an empty vector frees the storage, not just the size; a period of 0 makes
// ComputeTrackExtent stop at its start values.
void CQirGestioneTestZOZ::ResetTrack() {
    ZozVector<tagTRACK_POSITION>().swap(m_track);
    m_trackRate = 32000;
    m_trackPeriod = 0;
    m_trackExtent = {};
    m_tracePresent = 0;
}

// An unreadable or empty log leaves the reset, empty track, and any std::exception on the way also
// ends in a reset.
void CQirGestioneTestZOZ::LoadPositionTrace(const std::string& path) {
    NoteStep("LoadPositionTrace");
    ResetTrack();
    try {
        // A negative measure index, an index past the run's measures or no decoded records sends
        // the load to the position log.
        const bool gps = !m_gpsDecoded.empty() && m_gpsMeasure >= 0 &&
                         static_cast<std::size_t>(m_gpsMeasure) < m_run.measures.size();
        if (gps) {
            const tagZOZ_MEASURE& measure = m_run.measures[static_cast<std::size_t>(m_gpsMeasure)];
            m_trackRate = ZozSampleRate(measure.frequencyCode);
            m_trackPeriod = ZozSamplePeriodMs(measure.frequencyCode);
            // Only a first settings byte of exactly 1 selects imperial; without settings the
            // speeds are taken as metric.
            const bool imperial = m_settings && m_settings[0] == 1;
            // The metric divisor is 0.036 * 100 = 3.6, so a decoded 36 becomes 10 m/s; the
            // imperial divisor is about 2.237.
            const double toMetresPerSecond = 1.0 / ((imperial ? kGpsSpeedImperial : kGpsSpeedMetric) * 100.0);
            // One point per decoded record, each written in full.
            m_track.reserve(m_gpsDecoded.size());
            for (std::size_t i = 0; i < m_gpsDecoded.size(); ++i) {
                const std::array<double, 8>& d = m_gpsDecoded[i].values;
                tagTRACK_POSITION p;
                p.x = d[0];
                p.y = d[1];
                p.z = d[2];
                p.vx = d[3] * toMetresPerSecond;
                p.vy = d[4] * toMetresPerSecond;
                p.vz = d[5] * toMetresPerSecond;
                // Clamped in 64 bits before narrowing to 32, so a long run cannot wrap; with a 100
                // ms period, point 5 is stamped 500.
                const std::uint64_t time = static_cast<std::uint64_t>(m_trackPeriod) * i;
                p.words[2] = static_cast<std::int32_t>(
                    std::min<std::uint64_t>(time, static_cast<std::uint64_t>(kMaxTrackTimeMs)));
                m_track.push_back(p);
            }
            // Three-point smoothing in index order; each point reads its
            // already smoothed predecessor.
            for (std::size_t i = 1; i + 1 < m_track.size(); ++i) {
                // The first and last points keep their raw values, and a track of fewer than three
                // points is not smoothed at all.
                tagTRACK_POSITION& a = m_track[i - 1];
                tagTRACK_POSITION& b = m_track[i];
                const tagTRACK_POSITION& c = m_track[i + 1];
                SmoothInPlace(a.x, b.x, c.x);
                SmoothInPlace(a.y, b.y, c.y);
                SmoothInPlace(a.z, b.z, c.z);
                SmoothInPlace(a.vx, b.vx, c.vx);
                SmoothInPlace(a.vy, b.vy, c.vy);
                SmoothInPlace(a.vz, b.vz, c.vz);
            }
            // Orientation needs the heights, so z is dropped only after it, which lays the track
            // in the horizontal plane.
            OrientTrack();
            for (tagTRACK_POSITION& p : m_track)
                p.z = 0.0;
            m_tracePresent = 1;
            // The GPS points are resampled where they lie.
            if (!ResampleTrackInPlace(m_track)) {
                ResetTrack();
                return;
            }
        } else {
            m_gpsMeasure = -1;
            std::string logPath = PositionLogPath(path);
            if (!platform::PathIsFile(logPath)) {
                // The log may be spelt in another case beside the run file.
                const platform::PathParts parts = platform::SplitPath(logPath);
                // Looks in the log's folder, or in the current folder when the path has none, for
                // the same name in any case; without a match the first spelling is kept.
                const std::string found =
                    platform::FindFileNoCase(parts.dir.empty() ? "." : parts.dir, parts.fname + parts.ext);
                if (!found.empty()) logPath = found;
            }
            std::vector<tagTRACK_POSITION> source;
            if (!ReadPositionLog(logPath, source) || source.empty()) return;
            std::vector<tagTRACK_POSITION> resampled;
            if (!ResampleTrack(source, resampled)) {
                ResetTrack();
                return;
            }
            // Frees the raw points so they are not held beside the two resampled copies.
            source = std::vector<tagTRACK_POSITION>();
            m_track.assign(resampled.begin(), resampled.end());
        }

        // Both sources now lie on the resampled grid, so rate and period describe that grid rather
        // than the GPS measure.
        m_trackRate = 10;
        m_trackPeriod = 100;
        for (tagTRACK_POSITION& p : m_track)
            p.z = 0.0;
        // The second pass measures the centred track: an x range of 100 to 300 becomes -100 to 100
        // before distances are built from it.
        ComputeTrackExtent();
        CentreTrack();
        ComputeTrackExtent();
        BuildDistanceFromTrack();
        m_tracePresent = 1;
    } catch (const std::exception&) {
        ResetTrack();
    }
}

// The midpoint of the extent box, still Earth-centred, gives the latitude and longitude; centring
// first makes the turns pivot on the track's own middle.
void CQirGestioneTestZOZ::OrientTrack() {
    ComputeTrackExtent();
    double latitude = 0.0, longitude = 0.0, radius = 0.0;
    CartesianToSpherical((m_trackExtent[0] + m_trackExtent[3]) * 0.5,
                         (m_trackExtent[1] + m_trackExtent[4]) * 0.5,
                         (m_trackExtent[2] + m_trackExtent[5]) * 0.5, &latitude, &longitude, &radius);
    CentreTrack();
    // Bring the track's meridian to longitude 0, its local vertical to z,
    // then north to y and east to x.
    RotateTrackAboutZ(-longitude);
    // The turn is latitude - pi/2: at latitude 0 the vertical (1, 0, 0) goes to (0, 0, 1), and at
    // the pole the turn is zero.
    RotateTrackAboutY(latitude - kHalfPi);
    RotateTrackAboutZ(-kHalfPi);
    ComputeTrackExtent();
}

// Only laps that are both selected and enabled count; start and duration in ms divided by the
// period give indices, so at 100 ms a lap at 12000 lasting 65000 covers points 120 to 769. An
// empty track gets a box of ±100, ±100, ±10.
void CQirGestioneTestZOZ::ComputeTrackExtent() {
    std::array<double, 6>& e = m_trackExtent;
    if (m_track.empty()) {
        e = {-100.0, -100.0, -10.0, 100.0, 100.0, 10.0};
        return;
    }
    e = {kNoMinimum, kNoMinimum, kNoMinimum, kNoMaximum, kNoMaximum, kNoMaximum};
    // A period of 0 or less keeps the start values and avoids dividing by zero.
    if (m_trackPeriod <= 0) return;
    const std::uint64_t period = static_cast<std::uint64_t>(m_trackPeriod);
    for (const tagZOZ_LAP& lap : m_run.laps) {
        if (!lap.selected || !lap.enabled) continue;
        const std::uint64_t from = lap.start / period;
        // The end is clipped to the track size, so a lap starting past the end covers no point.
        const std::uint64_t to = std::min<std::uint64_t>(from + lap.duration / period, m_track.size());
        for (std::uint64_t i = from; i < to; ++i) {
            const tagTRACK_POSITION& p = m_track[static_cast<std::size_t>(i)];
            // A point with x or y exactly 0 does not widen the box.
            if (p.x == 0.0 || p.y == 0.0) continue;
            e[0] = std::min(e[0], p.x);
            e[1] = std::min(e[1], p.y);
            e[2] = std::min(e[2], p.z);
            e[3] = std::max(e[3], p.x);
            e[4] = std::max(e[4], p.y);
            e[5] = std::max(e[5], p.z);
        }
    }
}

// When the box still holds its start values, the midpoint is (1e300 - 1e300) / 2 = 0, so the track
// does not move.
void CQirGestioneTestZOZ::CentreTrack() {
    const double cx = (m_trackExtent[3] + m_trackExtent[0]) * 0.5;
    const double cy = (m_trackExtent[4] + m_trackExtent[1]) * 0.5;
    const double cz = (m_trackExtent[5] + m_trackExtent[2]) * 0.5;
    for (tagTRACK_POSITION& p : m_track) {
        p.x -= cx;
        p.y -= cy;
        p.z -= cz;
    }
}

// Sine and cosine are rounded to float; a positive angle turns z toward x, so at pi/2 the point
// (x, z) becomes about (z, -x).
void CQirGestioneTestZOZ::RotateTrackAboutY(double angle) {
    const double s = static_cast<float>(std::sin(angle));
    const double c = static_cast<float>(std::cos(angle));
    for (tagTRACK_POSITION& p : m_track) {
        const double x = p.x * c + p.z * s;
        const double z = p.z * c - p.x * s;
        p.x = x;
        p.z = z;
    }
}

// A positive angle turns x toward y: at pi/2 the point (1, 0) becomes about (0, 1).
void CQirGestioneTestZOZ::RotateTrackAboutZ(double angle) {
    const double s = static_cast<float>(std::sin(angle));
    const double c = static_cast<float>(std::cos(angle));
    for (tagTRACK_POSITION& p : m_track) {
        const double x = p.x * c - p.y * s;
        const double y = p.x * s + p.y * c;
        p.x = x;
        p.y = y;
    }
}

void CQirGestioneTestZOZ::RotateTrackAboutX(double angle) {
    const double s = static_cast<float>(std::sin(angle));
    const double c = static_cast<float>(std::cos(angle));
    for (tagTRACK_POSITION& p : m_track) {
        const double y = p.y * c - p.z * s;
        const double z = p.y * s + p.z * c;
        p.y = y;
        p.z = z;
    }
}

// Null output pointers are skipped; latitude 0 and longitude 0 put the whole radius on x.
void CQirGestioneTestZOZ::SphericalToCartesian(double latitude, double longitude, double radius, double* x,
                                               double* y, double* z) {
    const double horizontal = radius * std::cos(latitude);
    if (x) *x = horizontal * std::cos(longitude);
    if (y) *y = horizontal * std::sin(longitude);
    if (z) *z = radius * std::sin(latitude);
}

// The radius horizontal / cos(latitude) is the full length: (3, 4, 0) gives latitude 0, longitude
// about 0.927 and radius 5. Null outputs are skipped.
void CQirGestioneTestZOZ::CartesianToSpherical(double x, double y, double z, double* latitude,
                                               double* longitude, double* radius) {
    const double horizontal = std::sqrt(x * x + y * y);
    double lat = 0.0, lon = 0.0, r = 0.0;
    if (horizontal > 0.0) {
        lat = std::atan(z / horizontal);
        lon = std::atan2(y, x);
        r = horizontal / std::cos(lat);
    } else {
        // On the axis (or at the centre): a pole, without a longitude.
        lat = z > 0.0 ? kHalfPi : (z < 0.0 ? -kHalfPi : 0.0);
        r = std::fabs(z);
    }
    if (latitude) *latitude = lat;
    if (longitude) *longitude = lon;
    if (radius) *radius = r;
}

} // namespace trelvo
