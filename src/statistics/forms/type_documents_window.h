#pragma once

#include "ledgers/forms/query_window.h"
#include "statistics/type_documents.h"

class QComboBox;

namespace statistics::forms {

// Tmldjcx "单据查询": the posted documents of one type (Param8) in the period (Param1,
// Param2), limited by partner (Param3), warehouse (Param5), handler (Param6) and exact
// department (Param7), in the order they were saved. Reversed documents and their
// reversals are red; 红冲过滤 hides them. 查看单据 (also Enter and a double click) opens
// the document read-only.
class Tmldjcx : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tmldjcx(db::Connection &conn, QWidget *parent = nullptr);

    QComboBox *reversalFilter() const { return m_reversals; }
    // The type shown; none when Param8 held no document type.
    std::optional<int> documentType() const { return m_type; }
    const ledgers::DocumentFilter &filter() const { return m_filter; }

protected:
    void takeParameters() override;
    void loadRows() override;

private:
    void applyReversalFilter();

    QComboBox *m_reversals;
    std::optional<int> m_type;
    ledgers::DocumentFilter m_filter;
};

} // namespace statistics::forms
