/*
 * Reads the points of piecewise-linear curves from TAB_PUNTI_SPEZZATE. QueryByCurve selects one
 * curve's rows, ordered by their point order. LoadCurvePoints runs that query and walks the rows,
 * copying each abscissa and ordinate into a fixed array of kCurvePointCount slots. GetRow copies
 * the current row's bound members.
 */
#include "analysis/rundata/KXRecSetPuntiSpezzateTab.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

CKXRecSetPuntiSpezzateTab::CKXRecSetPuntiSpezzateTab(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildConfigSelect(ColumnNames(), "[TAB_PUNTI_SPEZZATE]")) {
    m_nFields = static_cast<UINT>(ColumnNames().size());
}

CKXRecSetPuntiSpezzateTab::~CKXRecSetPuntiSpezzateTab() = default;

std::string CKXRecSetPuntiSpezzateTab::GetDefaultConnect() {
    return kDefaultConnect;
}

// Never used to open: every query opens with the SELECT text.
std::string CKXRecSetPuntiSpezzateTab::GetDefaultSQL() {
    return "[PUNTI_SENSORI_PERSONALIZZATI]";
}

void CKXRecSetPuntiSpezzateTab::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    ExchangeColumns(pFX);
}

int CKXRecSetPuntiSpezzateTab::QueryByCurve(BYTE curveCode) {
    return RunConfigQuery(*this, m_strSelect,
                          platform::Format("CODE_SPEZZATA = %u", static_cast<unsigned>(curveCode)),
                          "ORDINAMENTO_PUNTI");
}

int CKXRecSetPuntiSpezzateTab::GetRow(tagPUNTO_SPEZZATA& row) const {
    row.CONTATORE = m_CONTATORE;
    row.CODE_SPEZZATA = m_CODE_SPEZZATA;
    row.ORDINAMENTO_PUNTI = m_ORDINAMENTO_PUNTI;
    row.ASCISSA_PUNTO = m_ASCISSA_PUNTO;
    row.ORDINATA_PUNTO = m_ORDINATA_PUNTO;
    return 1;
}

int CKXRecSetPuntiSpezzateTab::LoadCurvePoints(BYTE curveCode, tagCURVE_POINT* points) {
    if (points == nullptr) return 0;
    // The slots are cleared before the query, so every return below, early or not, leaves unused
    // slots at zero.
    for (int i = 0; i < kCurvePointCount; ++i)
        points[i] = tagCURVE_POINT{};
    // A failed query and a curve with no rows both give 0.
    if (!QueryByCurve(curveCode) || IsEmpty()) return 0;
    SafeMoveFirst();
    if (IsEOF()) return 0;
    int filled = 0;
    // The loop stops at kCurvePointCount even when the curve has more rows, and extra rows are
    // dropped. With 3 rows, slots 0 to 2 are filled and the rest stay zero.
    while (!IsEOF() && filled < kCurvePointCount) {
        points[filled].x = m_ASCISSA_PUNTO;
        points[filled].y = m_ORDINATA_PUNTO;
        ++filled;
        // A failed move ends the loop early. The points already copied are kept, and the result is
        // still 1.
        if (!SafeMoveNext()) break;
    }
    return 1;
}

} // namespace trelvo
