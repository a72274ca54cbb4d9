#pragma once

#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/query_window.h"
#include "stockdocs/stock_policies.h"
#include "ledger_test_support.h"

#include <QDebug>
#include <QStringList>

namespace ledgertest {

// A window whose 打印预览 records the key and the variables it handed over.
template<typename Window>
struct Printing : Window
{
    using Window::Window;
    QStringList printed;  // key, then "name=value"
    void runPrint() override
    {
        const core::SharedState &s = core::shared();
        printed = QStringList{s.PrintFormKey};
        for (int i = 0; i < s.PrintVarCount; ++i)
            printed << s.PrintVarNames[size_t(i)] + QLatin1Char('=') + s.PrintVarValues[size_t(i)];
    }
};

// A stock line of `sl` at `dj` (recorded cost `cbjj`), of a batch when given.
inline documents::DocumentLine stockLine(const char *spbm, double sl, double dj, double cbjj = 0,
                                         const QString &ph = {}, const QDate &scrq = {})
{
    documents::DocumentLine l;
    l.spbm = QString::fromLatin1(spbm);
    l.sl = sl;
    l.dj = dj;
    l.zk = 1;
    l.cbjj = cbjj;
    l.ph = ph;
    l.scrq = scrq;
    documents::recalcStockLine(l);
    return l;
}

// Saves a document of `djlx` dated `day` through the document layer, from CK001 (to `ckbm2`
// when given) for `dwbm`; returns its id (0 and a warning when refused).
inline qint64 saveDocument(db::Connection &conn, int djlx,
                           const QVector<documents::DocumentLine> &lines, const QDate &day,
                           const QString &dwbm = QStringLiteral("CT001"),
                           const QString &ckbm2 = {})
{
    documents::DocumentSettings settings;
    settings.businessDate = day;
    settings.operatorName = QStringLiteral("张三");
    settings.priceFormat = QStringLiteral("0.##");
    documents::DocumentService service(conn, settings);
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = dwbm;
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    if (!ckbm2.isEmpty())
        doc.header.extra.insert(stockdocs::SecondWarehouse, ckbm2);
    for (documents::DocumentLine l : lines) {
        // Trade documents price their lines as the windows do.
        if (djlx <= 8)
            documents::recalcLine(l, settings.priceFormat);
        doc.lines << l;
    }
    const auto failure = service.check(doc);
    if (failure)
        qWarning() << failure->message;
    const documents::SaveResult r = service.save(doc);
    if (!r.saved())
        qWarning() << r.message;
    return r.id;
}

} // namespace ledgertest
