#pragma once

// What the window tests of the goods statistics share: a small shop (one warehouse pair, a
// partner, an account, two goods in stock), documents saved through the document layer,
// the shown rows as text, the period dialog and the print hand-off scripted.

#include "core/balance_postings.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/line_arithmetic.h"
#include "ledgers/forms/query_window.h"
#include "ui/period_dialog.h"
#include "../ui/window_test_support.h"
#include "stock_window_test_support.h"

#include <QTest>

namespace goodsstatstest {

inline const QString Pencil = QStringLiteral("SP01");
inline const QString Pen = QStringLiteral("SP02");

inline void stockShop(db::Connection &c)
{
    c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
    c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
    c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                             "VALUES ('CT001', '甲公司', 1000000)"));
    c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                             "VALUES ('YH001', '现金', 1000, 1000)"));
    c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                             "VALUES ('SP01', '铅笔', '加权平均法')"));
    c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf) "
                             "VALUES ('SP02', '钢笔', '加权平均法')"));
    db::Transaction tx(c);
    core::StockIn(c, Pencil, QStringLiteral("CK001"), {}, {}, 5, 1000);
    core::StockIn(c, Pen, QStringLiteral("CK001"), {}, {}, 5, 1000);
    tx.commit();
}

// A trade line of `sl` at `dj` with the discount rate `zk`.
inline documents::DocumentLine tradeLine(const QString &spbm, double sl, double dj,
                                         double zk = 1)
{
    documents::DocumentLine l;
    l.spbm = spbm;
    l.sl = sl;
    l.dj = dj;
    l.zk = zk;
    l.cbjj = 5;
    documents::recalcLine(l, QStringLiteral("0.##"));
    return l;
}

// A stock line of `sl` at `dj`, recorded at the cost `cbjj`.
inline documents::DocumentLine stockLine(const QString &spbm, double sl, double dj, double cbjj)
{
    documents::DocumentLine l;
    l.spbm = spbm;
    l.sl = sl;
    l.dj = dj;
    l.cbjj = cbjj;
    documents::recalcStockLine(l);
    return l;
}

// Saves a document of `djlx` dated `day` for CT001 from CK001 (`ckbm2` the second
// warehouse); warns when the layer refuses it.
inline qint64 saveDocument(db::Connection &conn, int djlx, const QDate &day,
                           const QVector<documents::DocumentLine> &lines,
                           const QString &ckbm2 = {})
{
    documents::DocumentSettings settings;
    settings.businessDate = day;
    settings.operatorName = QStringLiteral("张三");
    documents::DocumentService service(conn, settings);
    documents::Document doc = service.newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    if (!ckbm2.isEmpty())
        doc.header.extra.insert(QStringLiteral("ckbm2"), ckbm2);
    doc.lines = lines;
    const auto failure = service.check(doc);
    if (failure)
        qWarning() << failure->message;
    const documents::SaveResult r = service.save(doc);
    if (!r.saved())
        qWarning() << r.message;
    return r.id;
}

using ledgertest::shownRows;

// The caption of the column `field`.
inline QString columnTitle(const ledgers::forms::QueryWindow &w, const QString &field)
{
    return w.grid()->view()->model()
        ->headerData(w.grid()->gridModel()->columnOf(field), Qt::Horizontal)
        .toString();
}

// What 打印预览 handed to the print dialog: "key|name=value|…".
inline QString printHandOff()
{
    const core::SharedState &s = core::shared();
    QString text = s.PrintFormKey;
    for (int i = 0; i < s.PrintVarCount; ++i)
        text += QLatin1Char('|') + s.PrintVarNames[size_t(i)] + QLatin1Char('=')
                + s.PrintVarValues[size_t(i)];
    return text;
}

// `Window` with the period dialog scripted (each showing of 期间 takes the next answer,
// Result1 … Result7, or cancels when none is left) and prints recorded.
template<typename Window>
struct Scripted : Window
{
    using Window::Window;
    QList<QStringList> answers;
    QList<masterdata::GoodsFilter> goodsFilters;  // the answers of 过滤
    QString printed;
    bool runPeriodDialog(ui::Txzrq &) override
    {
        core::SharedState &s = core::shared();
        if (answers.isEmpty()) {
            s.DialogResult = 0;
            return false;
        }
        const QStringList a = answers.takeFirst();
        s.DialogResult = 3;
        QString *results[] = {&s.Result1, &s.Result2, &s.Result3, &s.Result4,
                              &s.Result5, &s.Result6, &s.Result7};
        for (int i = 0; i < 7; ++i)
            *results[i] = a.value(i);
        return true;
    }
    bool askGoodsFilter(masterdata::GoodsFilter &filter) override
    {
        if (goodsFilters.isEmpty())
            return false;
        filter = goodsFilters.takeFirst();
        return true;
    }
    void runPrint() override { printed = printHandOff(); }
};

} // namespace goodsstatstest
