#pragma once

#include "core/balance_postings.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "support/account_fixture.h"
#include "support/scripted_prompts.h"

#include <QDate>
#include <QList>

#include <memory>
#include <optional>

namespace testsupport {

// A back-office sale of one B at 3 to the till's customer, 3 paid into the till's cash
// account, as the back office enters it beside the tills.
inline documents::Document backOfficeSaleOfB(documents::DocumentService &service)
{
    documents::Document doc = service.newDocument(4);
    doc.header.dwbm = QStringLiteral("CT00001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("ZH0001");
    doc.header.sfje = 3;
    documents::DocumentLine l;
    l.spbm = QStringLiteral("B");
    l.sl = 1;
    l.dj = l.je = l.zkje = l.hsje = l.zkdj = l.hsdj = 3;
    l.zk = 1;
    l.cbjj = 2;
    doc.lines << l;
    return doc;
}

// An account set with the till's default warehouse, cash account, customer and handler, a
// few goods in stock, and a till data module on a connection of its own.
//   A  barcode 690001, retail 12.50, 10 in CK001 at 8.00
//   B  barcode 690002, retail 3.3333, 5 in CK001 at 2.00
//   Z  barcode 690009, retail 1.00, no stock
//   P  barcode 690003, by batch: P1 (no date) 3 at 8.00 and P2 (2026-01-05) 1 at 9.00 in
//      CK001; P1 50 at 8.00 in CK002
class PosTest : public AccountTest
{
protected:
    static inline const QDate Today{2026, 12, 12};

    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *sql : {
                 "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '门店')",
                 "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '总仓')",
                 "INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '零售客户')",
                 "INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES ('ZH0001', '现金', 100, 100)",
                 "INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG0001', '收银员')",
             })
            conn().execute(QString::fromUtf8(sql));
        // One valid member card and one that has expired.
        conn().execute(QStringLiteral("INSERT INTO hyk (kh, xm, yxrq, sybz) VALUES (?, ?, ?, 0)"),
                       {QStringLiteral("VIP001"), QStringLiteral("张三"), QDate(2030, 1, 1)});
        conn().execute(QStringLiteral("INSERT INTO hyk (kh, xm, yxrq, sybz) VALUES (?, ?, ?, 0)"),
                       {QStringLiteral("OLD001"), QStringLiteral("李四"), QDate(2020, 1, 1)});
        addGoods("A", "690001", 12.5, QStringLiteral("加权平均法"));
        addGoods("B", "690002", 3.3333, QStringLiteral("加权平均法"));
        addGoods("Z", "690009", 1, QStringLiteral("加权平均法"));
        addGoods("P", "690003", 20, QStringLiteral("指定批次法"));
        {
            db::Transaction tx(conn());
            core::StockIn(conn(), QStringLiteral("A"), QStringLiteral("CK001"), {}, {}, 8, 10);
            core::StockIn(conn(), QStringLiteral("B"), QStringLiteral("CK001"), {}, {}, 2, 5);
            core::StockIn(conn(), QStringLiteral("P"), QStringLiteral("CK002"),
                          QStringLiteral("P1"), {}, 8, 50);
            core::StockIn(conn(), QStringLiteral("P"), QStringLiteral("CK001"),
                          QStringLiteral("P1"), {}, 8, 3);
            core::StockIn(conn(), QStringLiteral("P"), QStringLiteral("CK001"),
                          QStringLiteral("P2"), QDate(2026, 1, 5), 9, 1);
            tx.commit();
        }
        // A till of its own, as the start check demands.
        m_settings.defaults.SiteID = QStringLiteral("MD01");
        m_dm = std::make_unique<pos::PosDataModule>(accountSet().openAnother(), m_settings);
        engine().setToday([] { return Today; });
        engine().setBatchPicker([this](const pos::PosBatchRequest &request) {
            m_batchRequests << request;
            if (m_batchChoices.isEmpty())
                return std::optional<pos::PosBatchChoice>();
            return std::optional<pos::PosBatchChoice>(m_batchChoices.takeFirst());
        });
        engine().NewInvoice();
    }
    void TearDown() override
    {
        m_dm.reset();
        AccountTest::TearDown();
    }

    void addGoods(const char *spbm, const char *sptm, double lsj, const QString &cbsf)
    {
        conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, sptm, lsj, cbsf) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(spbm), QStringLiteral("商品") + QLatin1String(spbm),
                        QString::fromLatin1(sptm), lsj, cbsf});
    }

    pos::PosSaleEngine &engine() { return m_dm->engine(); }
    pos::PosDataModule &dm() { return *m_dm; }
    const pos::PosLine &line(int i) { return engine().lines().at(i); }

    // The batch picker answers the next scans with these batches (none: cancelled).
    void chooseBatch(const QString &ph, const QDate &scrq, double jj)
    {
        m_batchChoices << pos::PosBatchChoice{ph, scrq, jj};
    }

    pos::PosSettings m_settings;
    ScriptedPrompts m_prompts;
    QList<pos::PosBatchRequest> m_batchRequests;
    QList<pos::PosBatchChoice> m_batchChoices;

private:
    std::unique_ptr<pos::PosDataModule> m_dm;
};

} // namespace testsupport
