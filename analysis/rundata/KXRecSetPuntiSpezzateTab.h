#pragma once
// Record set on TAB_PUNTI_SPEZZATE: the points of the piecewise-linear sensor curves.
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigColumns.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetPuntiSpezzateTab : public CKXNewRecSet {
public:
    explicit CKXRecSetPuntiSpezzateTab(CDatabase* pDatabase);
    ~CKXRecSetPuntiSpezzateTab() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    // The points of one curve in their order.
    int QueryByCurve(BYTE curveCode);
    int GetRow(tagPUNTO_SPEZZATA& row) const;

    // Fills points[0..kCurvePointCount-1] with the curve's points in order
    // (slots without a point stay {0, 0}). 1 when the curve has points; 0 when
    // the query fails or the curve has none.
    int LoadCurvePoints(BYTE curveCode, tagCURVE_POINT* points);

    // The bound columns: members m_<column>, ColumnNames, ExchangeColumns.
    FENNO_CONFIG_RECORDSET_COLUMNS(PuntiSpezzateTab)

    const std::string m_strSelect;
};

} // namespace trelvo
