// Conditioning of an opened run's channels: the GPS records decoded into
// positions and speeds, each measure's calibration and filter passes, and the
// distance buffer (one entry every 100 ms) from the speed reference or from
// the track.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/SignalConditioning.h"
#include "platform/ByteOrder.h"

namespace trelvo {

namespace {

constexpr std::int32_t kGpsGeodeticRecord = 0x7FFFFFFD;
constexpr std::int32_t kGpsEmptyRecordA = 0x7FFFFFFE;
constexpr std::int32_t kGpsEmptyRecordB = 0x7FFFFFFF;
constexpr double kEarthRadius = 6371000.0;
constexpr double kPi = 3.14159265358979323846;

// Position factor: cm to metres, or to feet in imperial units.
constexpr double kGpsPositionMetric = 0.01;
constexpr double kGpsPositionImperial = 0.0328084;
// Speed factor: cm/s to km/h, or to mph in imperial units.
constexpr double kGpsSpeedMetric = 0.036;
constexpr double kGpsSpeedImperial = 0.036 * 0.6213712;

// Speed to m/s and the distance unit, by the first unit byte.
constexpr float kKmhToMs = 0.2777778f;
constexpr float kMphToMs = 0.44704f;
constexpr double kMetresToFeet = 3.28084;

constexpr std::size_t kDistanceTail = 250;

// A record's eight signed 32-bit words from its sixteen little-endian 16-bit words.
std::array<std::int32_t, 8> GpsWords(const WORD* words) {
    std::array<std::int32_t, 8> w{};
    for (std::size_t k = 0; k < 8; ++k)
        w[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(words[2 * k]) |
                                         (static_cast<std::uint32_t>(words[2 * k + 1]) << 16));
    return w;
}

} // namespace

BOOL CQirGestioneTestZOZ::ConvertGpsChannel(int index) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    if (index < 0 || index >= loggers) return FALSE;
    const std::size_t m = static_cast<std::size_t>(index);
    const tagZOZ_MEASURE& measure = m_run.measures[m];
    if (measure.sensorType != kZozGpsSensorType) return FALSE;
    const SHORT periodMs = ZozSamplePeriodMs(measure.frequencyCode);
    if (m < m_timing.size()) {
        m_timing[m].periodMs = periodMs;
        m_timing[m].samplesPerSecond = ZozSampleRate(measure.frequencyCode);
    }
    m_gpsMeasure = index;

    const WORD* raw = GetRawSamples(index);
    const std::size_t count = raw ? GetRawCount(index) : 0;
    try {
        // The buffers the reader allocated are used as they are: every
        // record below is written in full.
        if (!AttachGpsRawRecords(index, count)) return FALSE;
        if (m_gpsDecoded.size() != count) m_gpsDecoded.assign(count, tagGPS_DECODED());
    } catch (const std::exception&) {
        FreeGpsBuffers();
        return FALSE;
    }

    const bool imperial = m_settings && m_settings[0] == 1;
    const double p = imperial ? kGpsPositionImperial : kGpsPositionMetric;
    const double v = imperial ? kGpsSpeedImperial : kGpsSpeedMetric;
    // Geodetic positions (metres from the Earth's centre) in the unit of the
    // other records, and unrounded for the velocities derived below.
    const double positionScale = p / kGpsPositionMetric;
    const double seconds = static_cast<double>(periodMs) / 1000.0;

    // Geodetic records carry no velocity: it is derived from the neighbouring
    // geodetic positions (centred where both exist), in the unit of the
    // other records' velocities. Record r's velocity is set once record r + 1
    // is decoded, so only the positions of three records are kept at a time.
    std::array<std::array<double, 3>, 3> geodetic{};
    std::array<bool, 3> isGeodetic{};
    auto slot = [](std::size_t r) { return r % 3; };
    auto deriveVelocity = [&](std::size_t r) {
        if (!isGeodetic[slot(r)] || !(seconds > 0.0)) return;
        const bool before = r > 0 && isGeodetic[slot(r - 1)];
        const bool after = r + 1 < count && isGeodetic[slot(r + 1)];
        if (!before && !after) return;
        const std::array<double, 3>& a = before ? geodetic[slot(r - 1)] : geodetic[slot(r)];
        const std::array<double, 3>& b = after ? geodetic[slot(r + 1)] : geodetic[slot(r)];
        const double span = seconds * ((before ? 1 : 0) + (after ? 1 : 0));
        for (std::size_t k = 0; k < 3; ++k)
            m_gpsDecoded[r].values[3 + k] = (b[k] - a[k]) / span / p * v;
    };

    for (std::size_t r = 0; r < count; ++r) {
        const WORD* words = raw + 16 * r;
        const std::array<std::int32_t, 8> w = GpsWords(words);
        std::array<double, 8>& d = m_gpsDecoded[r].values;
        d.fill(0.0);
        isGeodetic[slot(r)] = false;
        if (w[0] == kGpsGeodeticRecord) {
            // Latitude and longitude are stored in degrees (1/600000 each).
            const double latitude = ((w[1] & 1) ? 1.0 : -1.0) * w[3] / 600000.0 * kPi / 180.0;
            const double longitude = ((w[1] & 2) ? 1.0 : -1.0) * w[4] / 600000.0 * kPi / 180.0;
            const double radius = (static_cast<double>(w[5]) + kEarthRadius) * positionScale;
            std::array<double, 3>& g = geodetic[slot(r)];
            g = {radius * std::cos(latitude) * std::cos(longitude),
                 radius * std::cos(latitude) * std::sin(longitude), radius * std::sin(latitude)};
            isGeodetic[slot(r)] = true;
            for (std::size_t k = 0; k < 3; ++k)
                d[k] = static_cast<double>(static_cast<float>(g[k]));
            d[6] = w[6] * v;
            d[7] = w[7];
        } else if (w[0] == kGpsEmptyRecordA || w[0] == kGpsEmptyRecordB) {
            // No fix: the record stays all zero.
        } else {
            for (std::size_t k = 0; k < 3; ++k)
                d[k] = w[k] * p;
            for (std::size_t k = 3; k < 7; ++k)
                d[k] = w[k] * v;
            d[7] = w[7];
        }
        if (r > 0) deriveVelocity(r - 1);
    }
    if (count > 0) deriveVelocity(count - 1);
    return TRUE;
}

int CQirGestioneTestZOZ::CalibrateAndFilter(int index) {
    float* values = GetConvertedValues(index);
    const std::size_t count = GetConvertedCount(index);
    if (!values || count == 0) return 0;
    const tagZOZ_MEASURE& measure = m_run.measures[static_cast<std::size_t>(index)];
    const float gain = measure.gain;
    const float offset = measure.offset;
    for (std::size_t j = 0; j < count; ++j)
        values[j] = offset + gain * values[j];

    int passes = measure.smoothingPasses >= 1 && measure.smoothingPasses <= 10 ? measure.smoothingPasses : 0;
    switch (measure.sensorType) {
    case 10:
    case 78:
    case 79:
        passes += 4;
        break;
    case 91:
    case 92:
    case 95:
    case 96:
        passes += 5;
        break;
    default:
        break;
    }
    const int window = 5;
    SmoothChannel(values, count, kSmoothMovingAverage, &window, passes);
    return 0;
}

float* CQirGestioneTestZOZ::GetChannelSamples(int measure, int lap, DWORD offsetMs) {
    float* values = GetConvertedValues(measure);
    const std::size_t count = GetConvertedCount(measure);
    if (!values || lap < 0 || static_cast<std::size_t>(lap) >= m_run.laps.size()) return nullptr;
    const std::uint64_t period = static_cast<std::uint64_t>(
        ZozSamplePeriodMs(m_run.measures[static_cast<std::size_t>(measure)].frequencyCode));
    const std::uint64_t at = m_run.laps[static_cast<std::size_t>(lap)].start / period + offsetMs / period;
    return at < count ? values + at : nullptr;
}

BOOL CQirGestioneTestZOZ::BuildDistanceFromSpeed() {
    const int reference = m_run.header.speedReference;
    if (reference < 0 || static_cast<std::size_t>(reference) >= m_run.measures.size()) return FALSE;
    const float* speed = GetConvertedValues(reference);
    const std::size_t count = GetConvertedCount(reference);
    if (!speed || count == 0) return FALSE;
    const tagZOZ_MEASURE& measure = m_run.measures[static_cast<std::size_t>(reference)];
    const SHORT rate = ZozSampleRate(measure.frequencyCode);
    const std::uint64_t period = static_cast<std::uint64_t>(ZozSamplePeriodMs(measure.frequencyCode));
    // The run's total time, held within what the speed samples cover: a
    // header's time is never trusted for the size of the buffer.
    const std::uint64_t total = std::min<std::uint64_t>(m_run.header.totalTime, count * period);
    if (!AllocDistanceBuffer(static_cast<std::size_t>(total / 100 + kDistanceTail))) return FALSE;

    const bool imperial = m_settings && m_settings[0] == 1;
    const float toMs = imperial ? kMphToMs : kKmhToMs;
    const double unit = imperial ? kMetresToFeet : 1.0;
    auto metresPerSecond = [toMs](float value) {
        const float ms = value * toMs;
        return ms <= 0.001f ? 0.001f : ms; // a standing vehicle still moves on
    };

    // The distance is summed in double so that the smallest steps are not
    // lost against a long run's total.
    double distance = 0.0;
    std::size_t last = 0;
    if (rate < 10) {
        const std::uint64_t steps = total / 100;
        for (std::uint64_t k = 0; k < steps && k + 1 < m_distance.size(); ++k) {
            const float* value = GetChannelSamples(reference, 0, static_cast<DWORD>(k * 100));
            distance += static_cast<double>(metresPerSecond(value ? *value : 0.0f)) / 10.0;
            last = static_cast<std::size_t>(k + 1);
            m_distance[last] = static_cast<float>(distance * unit);
        }
    } else {
        const std::uint64_t samples = std::min<std::uint64_t>(total / period, count);
        const std::uint64_t every = static_cast<std::uint64_t>(rate / 10);
        // An entry after every `every` samples (a countdown, not a division per sample).
        std::uint64_t toEntry = every;
        for (std::uint64_t s = 0; s < samples; ++s) {
            distance += static_cast<double>(metresPerSecond(speed[s])) / rate;
            if (--toEntry == 0) {
                toEntry = every;
                if (last + 1 < m_distance.size()) m_distance[++last] = static_cast<float>(distance * unit);
            }
        }
    }
    for (std::size_t k = last; k < m_distance.size(); ++k)
        m_distance[k] = static_cast<float>(distance * unit + 0.001 * static_cast<double>(k - last));
    return TRUE;
}

BOOL CQirGestioneTestZOZ::BuildDistanceFromTrack() {
    if (!AllocDistanceBuffer(m_track.size() + kDistanceTail)) return FALSE;
    const double unit = m_settings && m_settings[0] == 1 ? kMetresToFeet : 1.0;
    if (m_trackRate < 10) {
        for (std::size_t k = 1; k < m_distance.size(); ++k)
            m_distance[k] = static_cast<float>(0.001 * static_cast<double>(k - 1));
        return TRUE;
    }
    std::size_t points = m_track.size();
    if (m_trackPeriod > 0) points = std::min<std::size_t>(points, m_run.header.totalTime / m_trackPeriod);
    const std::size_t every = static_cast<std::size_t>(m_trackRate / 10);
    double distance = 0.0;
    std::size_t last = 0;
    std::size_t toEntry = every;
    for (std::size_t p = 0; p + 1 < points; ++p) {
        const tagTRACK_POSITION& point = m_track[p];
        double speed = std::sqrt(point.vx * point.vx + point.vy * point.vy + point.vz * point.vz);
        if (!(speed >= 0.001)) speed = 0.001; // NaN too
        speed = std::min(speed, 1000.0);
        distance += speed / m_trackRate;
        if (--toEntry == 0) {
            toEntry = every;
            if (last + 1 < m_distance.size()) m_distance[++last] = static_cast<float>(distance * unit);
        }
    }
    for (std::size_t k = last; k < m_distance.size(); ++k)
        m_distance[k] = static_cast<float>(distance * unit + 0.001 * static_cast<double>(k - last));
    return TRUE;
}

} // namespace trelvo
