/*
 * Converts raw 16-bit sensor words to values in display units and caches what that needs. Sensor
 * rows are fetched by code, with a memo of rows found and rows known to be absent. The
 * unit-conversion and display-unit rows are loaded until a load succeeds. Each distinct conversion
 * is identified by a ConversionKey. ConvertByKey converts directly under a key until
 * kTableAfterSamples samples have passed, then fills a table of every word's value chunk by chunk
 * and converts by lookup. Keys and tables are both bounded, and the one used longest ago gives
 * way. ConvertChannel and ConvertChannelStretch first call PrepareChannelDisplay, which loads the
 * sensor through PrepareChannel and finds the display scale.
 */
#include "analysis/rundata/QirSensorConfigCache.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "analysis/rundata/DisplayUnits.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"

namespace trelvo {

namespace {

// A sensor whose FUNZIONE_O_SPEZZATA holds this value is evaluated through its coefficients. Any
// other value sends it to the kernel chosen by sensor code.
constexpr BYTE kPolynomialSensor = 1;
// IsSensorInSet gives this when the set cannot be queried or positioned, which keeps it apart from
// 0 (not in the set) and 1 (in it).
constexpr int kSetNotReadable = 254;

bool IsPolynomial(const tagFW_SENSORE& sensor) {
    return sensor.FUNZIONE_O_SPEZZATA == kPolynomialSensor;
}

// The kernel code of a sensor code: codes beyond 16 bits have no kernel.
SHORT KernelCode(LONG sensorCode) {
    // A code outside the SHORT range, such as 40000, becomes 32767 rather than wrapping to a
    // negative code that could name a real kernel.
    if (sensorCode < std::numeric_limits<SHORT>::min() || sensorCode > std::numeric_limits<SHORT>::max())
        return std::numeric_limits<SHORT>::max();
    return static_cast<SHORT>(sensorCode);
}

// Conversions converted through a table once they have converted this many
// samples: building a table costs about as much as converting 65 536 samples.
constexpr std::uint64_t kTableAfterSamples = 32768;
constexpr std::size_t kMaxTables = 12;      // 3 MB of tables
// This bounds the entries in m_tables, counting both those with a table and those still only
// counting samples.
constexpr std::size_t kMaxConversions = 64; // tables and sample counts

// The path is part of the key, so kernel, polynomial and stretch conversions with equal codes and
// scales never share a table.
enum ConversionPath { kKernelPath = 1, kPolynomialPath, kStretchPath };

// Keys compare floats by bit pattern: -0.0 and +0.0 make different keys, and a NaN parameter still
// matches itself.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// A null params pointer leaves all five words zero, which keys the same as parameters that are all
// +0.0.
std::array<std::uint32_t, 5> ParamBits(const float* params) {
    std::array<std::uint32_t, 5> bits{};
    if (params)
        for (int k = 0; k < kChannelParamCount; ++k)
            bits[k] = Bits(params[k]);
    return bits;
}

// Writes the chunks wanted of a table of every word's value with a per-word
// conversion, a chunk at a time; gives them.
template <class Direct> ConversionChunks BuildWithDirect(float* table, ConversionChunks wanted, Direct direct) {
    // For each chunk set in wanted, the words first to first plus one chunk less one are converted
    // through direct into the same slice of the table. The result is table[w] == direct(w). The
    // mask is handed back unchanged, because every wanted chunk is written.
    constexpr LONG kStretch = static_cast<LONG>(kConversionTableChunk);
    WORD words[kStretch];
    for (unsigned chunk = 0; chunk < kConversionTableSize / kConversionTableChunk; ++chunk) {
        if (!(wanted & (1u << chunk))) continue;
        const LONG first = static_cast<LONG>(chunk) * kStretch;
        for (LONG k = 0; k < kStretch; ++k)
            words[k] = static_cast<WORD>(first + k);
        direct(words, kStretch, table + first);
    }
    return wanted;
}

} // namespace

// A conversion that does not prefer a table never gets an entry and always converts directly. One
// that does is counted until it passes the sample threshold; from then on it is looked up in a
// table built only for the chunks its samples need.
template <class Direct, class Build>
void CQirSensorConfigCache::ConvertByKey(const ConversionKey& key, bool prefersTable, const WORD* raw,
                                         LONG count, float* out, Direct direct, Build build) {
    auto entry = std::find_if(m_tables.begin(), m_tables.end(), [&](const auto& t) { return t.key == key; });
    if (entry == m_tables.end() && prefersTable) {
        // Erasing an entry destroys its table, if it has one. The table does not go to
        // m_spareTables. The entry iterator is found only after the erase, so it stays valid.
        if (m_tables.size() >= kMaxConversions) // forget the conversion used longest ago
            m_tables.erase(
                std::min_element(m_tables.begin(), m_tables.end(),
                                 [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; }));
        m_tables.push_back(ConversionTable{key, {}, 0, 0});
        entry = m_tables.end() - 1;
    }
    if (entry == m_tables.end()) return direct(raw, count, out);
    // The clock moves on each conversion under any key, and lastUse records it. Both evictions
    // pick the smallest lastUse.
    entry->lastUse = ++m_useClock;
    // The samples counted so far plus this call decide the switch. With 30000 counted and a call
    // of 4000, 34000 ≥ 32768, so this call already uses the table. A single call of 40000 on a new
    // entry builds at once.
    if (!entry->values && entry->samples + static_cast<std::uint64_t>(count) >= kTableAfterSamples) {
        std::size_t made = 0;
        for (const ConversionTable& t : m_tables)
            made += t.values ? 1 : 0;
        // The entry being served has no table, so it cannot be the oldest. At least kMaxTables
        // entries hold one, so oldest is found. Setting the loser's built to 0 keeps it from ever
        // treating chunks as present after its storage is gone.
        if (made >= kMaxTables) { // hand over the table used longest ago
            ConversionTable* oldest = nullptr;
            for (ConversionTable& t : m_tables)
                if (t.values && (!oldest || t.lastUse < oldest->lastUse)) oldest = &t;
            entry->values = std::move(oldest->values);
            oldest->built = 0;
        }
        // Every entry a lookup reads is written by the build first: no need
        // to clear them.
        if (!entry->values && !m_spareTables.empty()) {
            entry->values = std::move(m_spareTables.back());
            m_spareTables.pop_back();
        }
        if (!entry->values) entry->values = std::make_unique_for_overwrite<float[]>(kConversionTableSize);
        // Reused or stolen storage still holds another conversion's values, so every chunk is
        // marked unbuilt.
        entry->built = 0;
    }
    if (!entry->values) {
        entry->samples += static_cast<std::uint64_t>(count);
        return direct(raw, count, out);
    }
    // Only the chunks UsedConversionChunks reports for these samples, less those already built,
    // are built. If the samples fall in chunks 0 and 1 and chunk 0 is built, only chunk 1 is
    // written. The mask the builder gives back is added to built.
    const auto missing = static_cast<ConversionChunks>(UsedConversionChunks(raw, count) & ~entry->built);
    if (missing) entry->built |= build(entry->values.get(), missing);
    LookUpSamples(entry->values.get(), raw, out, count);
}

// Keys, counts and use times are all forgotten, but the table storage is kept for the next builds.
void CQirSensorConfigCache::DropConversionTables() {
    for (ConversionTable& t : m_tables)
        if (t.values) m_spareTables.push_back(std::move(t.values));
    m_tables.clear();
}

void CQirSensorConfigCache::ConvertKernel(LONG sensorCode, const float* params, BYTE speedFlag,
                                          BYTE temperatureFlag, BYTE pressureFlag, float gain, float offset,
                                          const WORD* raw, LONG count, float* out) {
    // The kernel and the key both get the clipped code, so two codes that clip alike share a key.
    const SHORT code = KernelCode(sensorCode);
    ConversionKey key;
    key.path = kKernelPath;
    key.code = code;
    key.params = ParamBits(params);
    key.flags = {speedFlag, temperatureFlag, pressureFlag};
    key.gain = Bits(gain);
    key.offset = Bits(offset);
    // Whether this sensor code is worth a table is for KernelPrefersTable to say. The unknown flag
    // set by the direct conversion is discarded.
    ConvertByKey(
        key, KernelPrefersTable(code), raw, count, out,
        [&](const WORD* r, LONG n, float* o) {
            BYTE unknown = 0;
            ConvertRawSamples(code, r, o, params, n, speedFlag, temperatureFlag, pressureFlag, &unknown, gain,
                              offset);
        },
        [&](float* table, ConversionChunks wanted) {
            return BuildConversionTableChunks(code, params, speedFlag, temperatureFlag, pressureFlag, gain,
                                              offset, table, wanted);
        });
}

// The row vectors are sized to their maxima up front. Without a database, no recordsets exist:
// rows, curve points and sets then report failure, and IsSensorInSet gives kSetNotReadable.
CQirSensorConfigCache::CQirSensorConfigCache(CDatabase* pDatabase)
    : m_unitSets(pDatabase), m_sensors(kMaxCachedSensors), m_conversions(kMaxConversionRows),
      m_displayUnits(kMaxDisplayUnitRows) {
    if (pDatabase == nullptr) return;
    m_sensorRows = std::make_unique<CKXRecSetFwSensori>(pDatabase);
    m_sensorSets = std::make_unique<CKXRecSetSetSensori>(pDatabase);
    m_curvePoints = std::make_unique<CKXRecSetPuntiSpezzateTab>(pDatabase);
}

CQirSensorConfigCache::~CQirSensorConfigCache() = default;

// ---- sensor rows ----

int CQirSensorConfigCache::FetchSensorRow(LONG sensorCode, tagFW_SENSORE& row) {
    // No recordset or a failed query gives 0. A query with no rows gives kConfigNoRow. Otherwise
    // the first row is copied into row.
    if (!m_sensorRows || !m_sensorRows->QueryBySensorCode(sensorCode)) return 0;
    if (m_sensorRows->IsEmpty()) return kConfigNoRow;
    m_sensorRows->SafeMoveFirst();
    m_sensorRows->GetRow(row);
    return kConfigOk;
}

int CQirSensorConfigCache::ClearSensors() {
    // Only the count is reset. The old rows stay in m_sensors, but nothing past the count is read.
    m_sensorCount = 0;
    return kConfigOk;
}

int CQirSensorConfigCache::AddSensor(LONG sensorCode) {
    // The query is made before the capacity test, so a full cache still queries. Then it returns 0
    // and stores nothing.
    if (!m_sensorRows || !m_sensorRows->QueryBySensorCode(sensorCode)) return kConfigQueryFailed;
    if (m_sensorRows->IsEmpty()) return kConfigNoRow;
    if (m_sensorCount >= kMaxCachedSensors) return 0;
    m_sensorRows->GetRow(m_sensors[m_sensorCount]);
    ++m_sensorCount;
    return kConfigOk;
}

int CQirSensorConfigCache::LoadConversionRows() {
    // The unit-set object fills the preallocated vector and sets the count of rows read.
    return m_unitSets.LoadConversions(m_conversions, m_conversionCount);
}

int CQirSensorConfigCache::LoadDisplayUnitRows() {
    return m_unitSets.LoadDisplayUnits(m_displayUnits, m_displayUnitCount);
}

int CQirSensorConfigCache::CreateSensorRecordset(CDatabase* pDatabase) {
    // A null database leaves the current sensor recordset in place and gives 0.
    if (pDatabase == nullptr) return 0;
    m_sensorRows = std::make_unique<CKXRecSetFwSensori>(pDatabase);
    return 1;
}

int CQirSensorConfigCache::LookupCurveValue(BYTE curveCode, WORD raw, float& value) {
    if (!m_curvePoints) return 0;
    tagCURVE_POINT points[kCurvePointCount];
    // The curve's points are loaded from the database on every call.
    if (!m_curvePoints->LoadCurvePoints(curveCode, points)) return 0;
    // The raw word is read as signed: 0xFFFF interpolates as -1. Interpolation's 0 means success
    // and is reported as 1.
    return InterpolateCurvePoints(static_cast<std::int16_t>(raw), points, value) == 0 ? 1 : 0;
}

int CQirSensorConfigCache::IsSensorInSet(LONG sensorCode, unsigned setId) {
    if (!m_sensorSets || !m_sensorSets->QueryBySetId(setId) || !m_sensorSets->SafeMoveFirst())
        return kSetNotReadable;
    // The set's sensor list ends at the first -1. Codes after it are not examined.
    for (LONG code : m_sensorSets->m_SENSORE) {
        if (code == -1) break;
        if (code == sensorCode) return 1;
    }
    return 0;
}

// ---- conversions ----

int CQirSensorConfigCache::ParseUnitCode(const std::string& unitText, LONG& displayUnitCode, int& decimals) {
    // decimals is set before any return, so even a text with no tab leaves it at 1. In that case
    // displayUnitCode is not touched.
    decimals = 1;
    const std::size_t tab = unitText.find('\t');
    if (tab == std::string::npos) return kUnitTextWithoutTab;

    // The next token after the tab, tabs and blanks being delimiters.
    const std::size_t begin = unitText.find_first_not_of("\t ", tab);
    std::string token;
    if (begin != std::string::npos) {
        const std::size_t end = unitText.find_first_of("\t ", begin);
        token = unitText.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }

    int code = 0;
    // Only the first four characters form the code: "00452" gives 45. An empty token makes sscanf
    // fail, so the code becomes -1.
    const std::string codeText = token.substr(0, 4);
    if (std::sscanf(codeText.c_str(), "%d", &code) != 1) {
        displayUnitCode = -1;
        return kUnitTextWithoutCode;
    }
    displayUnitCode = code;
    // The fifth character, if it is a digit, is the decimals: "00452" gives 2. A non-digit leaves
    // 1.
    if (token.size() > 4) {
        const std::string decimalsText = token.substr(4, 1);
        int d = 0;
        if (std::sscanf(decimalsText.c_str(), "%d", &d) == 1) decimals = d;
    }
    return kConfigOk;
}

int CQirSensorConfigCache::RawToValue(const tagFW_SENSORE& sensor, const float* params, WORD raw,
                                      float& value) {
    // Markers are tested before saturation. A high marker gives the high value. A low marker and a
    // plain marker both give the low value and both report kSampleMarkerLow.
    const int kind = ClassifyRawSample(raw);
    if (kind == kSampleMarkerHigh) {
        value = kMarkerValueHigh;
        return kSampleMarkerHigh;
    }
    if (kind == kSampleMarkerLow || kind == kSampleMarker) {
        value = kMarkerValueLow;
        return kSampleMarkerLow;
    }
    const WORD sample = SaturateSample(raw); // a local copy: the caller's samples stay as recorded
    // Kernel sensors are converted with unit flags 0, gain 1 and offset 0, so the value is in the
    // base unit. Polynomial sensors read the word as signed 16-bit.
    if (!IsPolynomial(sensor)) {
        BYTE unknown = 0;
        ConvertRawSamples(KernelCode(sensor.CODICE_SENSORE), &sample, &value, params, 1, 0, 0, 0, &unknown,
                          1.0f, 0.0f);
        return kConfigOk;
    }
    value = EvaluateSensorPolynomial(sensor, static_cast<std::int16_t>(sample));
    return kConfigOk;
}

int CQirSensorConfigCache::ScaleChannel(const tagFW_SENSORE& sensor,
                                        std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                                        std::span<const tagFW_CONV_UNITA> conversions, const float* params,
                                        const WORD* raw, float* out, LONG count, LONG displayUnitCode,
                                        const BYTE* unitBytes) {
    // The scale is looked up again on every call, from the sensor's base unit, the wanted unit and
    // the first two unit bytes.
    const DisplayScale scale = FindDisplayScale(sensor.CODICE_UNITMIS_BASE, displayUnitCode, displayUnits,
                                                conversions, unitBytes[0], unitBytes[1]);
    BYTE unknown = 0;
    // The words go to the kernel as they are, with no saturation or marker handling, and the
    // display scale serves as gain and offset.
    ConvertRawSamples(KernelCode(sensor.CODICE_SENSORE), raw, out, params, count, 0, 0, 0, &unknown,
                      scale.multiplier, scale.addend);
    return kConfigOk;
}

// Once a code is known to be missing (nullopt), later calls leave the count at 0 without querying
// again.
bool CQirSensorConfigCache::PrepareChannel(LONG sensorCode) {
    ClearSensors();
    const auto known = m_knownSensors.find(sensorCode);
    if (known != m_knownSensors.end()) {
        if (known->second) {
            m_sensors[0] = *known->second;
            m_sensorCount = 1;
        }
    } else {
        // ClearSensors just set the count to 0, so AddSensor writes slot 0. That is the row the
        // memo copies.
        const int added = AddSensor(sensorCode);
        if (added == kConfigOk)
            m_knownSensors.emplace(sensorCode, m_sensors[0]);
        else if (added == kConfigNoRow)
            m_knownSensors.emplace(sensorCode, std::nullopt);
        // A failed query is tried again with the next channel.
    }
    // The unit tables are loaded again on each call until both loads succeed.
    if (!m_unitTablesLoaded) {
        const int conversions = LoadConversionRows();
        const int displayUnits = LoadDisplayUnitRows();
        m_unitTablesLoaded = conversions == kConfigOk && displayUnits == kConfigOk;
    }
    return m_sensorCount > 0;
}

bool CQirSensorConfigCache::PrepareChannelDisplay(LONG sensorCode, const float* params,
                                                  const std::string& unitText, const BYTE* unitBytes,
                                                  const WORD* raw, LONG count, float* out,
                                                  ChannelDisplay& display) {
    // On bad arguments out is not written. In every other false case, kernelAlone has filled it.
    if (raw == nullptr || out == nullptr || unitBytes == nullptr || count <= 0) return false;
    // The kernel alone: the unit-system bytes as unit flags, gain 1, offset 0.
    auto kernelAlone = [&] {
        ConvertKernel(sensorCode, params, unitBytes[0], unitBytes[1], unitBytes[2], 1.0f, 0.0f, raw, count,
                      out);
        return false;
    };
    // A missing sensor still gets values: the kernel alone, without display scaling.
    if (!PrepareChannel(sensorCode)) return kernelAlone();
    display.displayUnitCode = kFixedDisplayUnitCode;
    display.speedFlag = kFixedDisplayUnitMode;
    // In fixed mode the unit text is not parsed, and the fixed code and mode are used. Otherwise
    // the parsed code and the first unit byte take their place. The parsed decimals are not used.
    if (unitBytes[0] != kFixedDisplayUnitMode) {
        int decimals = 1;
        const int parsed = ParseUnitCode(unitText, display.displayUnitCode, decimals);
        if (parsed == kUnitTextWithoutTab || parsed == kUnitTextWithoutCode) return kernelAlone();
        display.speedFlag = unitBytes[0];
    }
    display.scale = FindDisplayScale(m_sensors[0].CODICE_UNITMIS_BASE, display.displayUnitCode,
                                     DisplayUnits(), Conversions(), display.speedFlag, unitBytes[1]);
    return true;
}

int CQirSensorConfigCache::ConvertChannel(LONG sensorCode, const float* params, const std::string& unitText,
                                          const BYTE* unitBytes, const WORD* raw, LONG count, float* out) {
    ChannelDisplay display;
    // A false answer means out already holds what can be given, or nothing could be done. Either
    // way the call reports success.
    if (!PrepareChannelDisplay(sensorCode, params, unitText, unitBytes, raw, count, out, display))
        return kConfigOk;
    const tagFW_SENSORE& sensor = m_sensors[0];
    const DisplayScale& scale = display.scale;
    // A kernel sensor goes through ConvertKernel with flags 0 and the display scale as gain and
    // offset, so each display scale keys its own table.
    if (!IsPolynomial(sensor)) {
        // The sensor's kernel with the display conversion as gain and offset.
        ConvertKernel(sensor.CODICE_SENSORE, params, 0, 0, 0, scale.multiplier, scale.addend, raw, count,
                      out);
        return kConfigOk;
    }
    // This key carries the full sensor code and the display unit. The coefficients are not in it:
    // the sensor code stands for them.
    ConversionKey key;
    key.path = kPolynomialPath;
    key.code = sensorCode;
    key.flags = {display.speedFlag, unitBytes[1], 0};
    key.gain = Bits(scale.multiplier);
    key.offset = Bits(scale.addend);
    key.displayUnit = display.displayUnitCode;
    // ConvertDisplayUnit's values, through the vectorised polynomial kernel.
    const float coefficients[kChannelParamCount] = {sensor.COEFF_A0, sensor.COEFF_A1, sensor.COEFF_A2,
                                                    sensor.COEFF_A3, sensor.COEFF_A4};
    auto direct = [&](const WORD* r, LONG n, float* o) {
        ConvertSensorPolynomial(coefficients, scale.multiplier, scale.addend, r, o, n);
    };
    // The table, when built, is this same polynomial conversion run over every word of each wanted
    // chunk.
    ConvertByKey(key, SensorPolynomialPrefersTable(), raw, count, out, direct,
                 [&](float* table, ConversionChunks wanted) { return BuildWithDirect(table, wanted, direct); });
    return kConfigOk;
}

int CQirSensorConfigCache::ConvertChannelStretch(LONG sensorCode, const float* params,
                                                 const std::string& unitText, const BYTE* unitBytes,
                                                 const WORD* raw, LONG count, float* out) {
    // The display conversion is looked up once for the whole stretch; a
    // missing one leaves the values as they are (multiplier 1, addend 0).
    ChannelDisplay display;
    if (!PrepareChannelDisplay(sensorCode, params, unitText, unitBytes, raw, count, out, display))
        return kConfigOk;
    const tagFW_SENSORE& sensor = m_sensors[0];
    const DisplayScale& scale = display.scale;
    const bool polynomial = IsPolynomial(sensor);
    const SHORT code = KernelCode(sensor.CODICE_SENSORE);

    // Sample by sample as RawToValue and ConvertValueToDisplayUnit give it.
    auto direct = [&](const WORD* r, LONG n, float* o) {
        // Base-unit values, one kernel pass over a saturated copy.
        if (polynomial) {
            // Marker words are skipped here. The loop below overwrites them, so their values from
            // this pass never matter.
            for (LONG i = 0; i < n; ++i) {
                if (!IsMarkerSample(r[i]))
                    o[i] = EvaluateSensorPolynomial(sensor, static_cast<std::int16_t>(SaturateSample(r[i])));
            }
        } else {
            // The member buffer is reused across calls, so it allocates only when a stretch is
            // longer than any before.
            m_scratch.resize(static_cast<std::size_t>(n));
            for (LONG i = 0; i < n; ++i)
                m_scratch[i] = SaturateSample(r[i]);
            BYTE unknown = 0;
            ConvertRawSamples(code, m_scratch.data(), o, params, n, 0, 0, 0, &unknown, 1.0f, 0.0f);
        }
        for (LONG i = 0; i < n; ++i) {
            const WORD w = r[i];
            // Each word ends as either its marker value or its base value times the multiplier
            // plus the addend.
            if (w == kMarkerSampleMid)
                o[i] = kMarkerValueHigh;
            else if (IsMarkerSample(w))
                o[i] = kMarkerValueLow;
            else
                o[i] = o[i] * scale.multiplier + scale.addend;
        }
    };
    ConversionKey key;
    key.path = kStretchPath;
    // A polynomial sensor is keyed by its full code with zero parameters. A kernel sensor is keyed
    // by its clipped code and parameter bits. The first flag keeps the two from sharing a key when
    // their codes are equal.
    key.code = polynomial ? sensorCode : code;
    key.params = polynomial ? std::array<std::uint32_t, 5>{} : ParamBits(params);
    key.flags = {static_cast<BYTE>(polynomial ? 1 : 0), 0, 0};
    key.gain = Bits(scale.multiplier);
    key.offset = Bits(scale.addend);
    // Three passes per stretch: a table pays for itself on any sensor.
    ConvertByKey(key, true, raw, count, out, direct, [&](float* table, ConversionChunks wanted) {
        if (polynomial) return BuildWithDirect(table, wanted, direct);
        // The whole kernel's table, then each word as the direct road treats it:
        // the value of its saturated word, scaled, or its marker value.
        BuildConversionTable(code, params, 0, 0, 0, 1.0f, 0.0f, table);
        for (LONG w = kOverflowFirst; w <= kOverflowLast; ++w)
            table[w] = table[kSaturatedSample] * scale.multiplier + scale.addend;
        // Marker words take their marker values. Every other word outside the overflow range is
        // scaled once, in place.
        for (LONG w = 0; w < static_cast<LONG>(kConversionTableSize); ++w) {
            if (w == kMarkerSampleMid)
                table[w] = kMarkerValueHigh;
            else if (IsMarkerSample(static_cast<WORD>(w)))
                table[w] = kMarkerValueLow;
            else if (!IsOverflowSample(static_cast<WORD>(w)))
                table[w] = table[w] * scale.multiplier + scale.addend;
        }
        // The whole table is written, so every chunk is marked built and this entry never calls
        // its builder again.
        return kAllConversionChunks;
    });
    return kConfigOk;
}

} // namespace trelvo
