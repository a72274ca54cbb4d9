#pragma once

#include "core/balance_postings.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "support/account_fixture.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace testsupport {

// An account set with the masters a sale needs and some stock, and a document service on
// it. Goods SP01 is costed by moving average (100 at 5 in CK001), SP02 by batch (batch P1
// of 2024-01-10, 100 at 4 in CK001). Customer CT001 owes nothing and has a large credit
// limit; account YH001 holds 1000; card VIP1 is valid.
class DocumentTest : public AccountTest
{
protected:
    static inline const QString Average = QStringLiteral("加权平均法");
    static inline const QString Batch = QStringLiteral("指定批次法");
    static inline const QDate Today{2024, 3, 5};
    static inline const QDate BatchDate{2024, 1, 10};

    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        db::Connection &c = conn();
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '总仓')"));
        c.execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK002', '门店')"));
        c.execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc, ysksx) "
                                 "VALUES ('CT001', '甲公司', 1000000)"));
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH001', '现金', 1000, 1000)"));
        c.execute(QStringLiteral("INSERT INTO hyk (kh, xm, yxrq, sybz) "
                                 "VALUES ('VIP1', '王五', ?, 0)"),
                  {QDate(2030, 1, 1)});
        addGoods(QStringLiteral("SP01"), Average, 5);
        addGoods(QStringLiteral("SP02"), Batch, 4);
        db::Transaction tx(c);
        core::StockIn(c, QStringLiteral("SP01"), QStringLiteral("CK001"), {}, {}, 5, 100);
        core::StockIn(c, QStringLiteral("SP02"), QStringLiteral("CK001"), QStringLiteral("P1"),
                      BatchDate, 4, 100);
        tx.commit();

        m_settings.businessDate = Today;
        m_settings.operatorName = QStringLiteral("张三");
        m_settings.priceFormat = QStringLiteral("0.##");
        m_service = std::make_unique<documents::DocumentService>(c, m_settings);
    }
    // Whatever a test did, the balances agree with each other and with the documents.
    void TearDown() override
    {
        if (m_service) {
            const QStringList mismatches = documents::checkInvariants(conn());
            EXPECT_EQ(mismatches.join(QLatin1Char('\n')).toStdString(), "");
        }
        m_service.reset();
        AccountTest::TearDown();
    }

    documents::DocumentService &service() { return *m_service; }
    documents::DocumentSettings &settings() { return m_settings; }
    // Hands changed settings to the service.
    void applySettings() { m_service->setSettings(m_settings); }

    void addGoods(const QString &spbm, const QString &cbsf, double zdsj = 0)
    {
        conn().execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, cbsf, zdsj) "
                                      "VALUES (?, ?, ?, ?)"),
                       {spbm, QStringLiteral("商品") + spbm, cbsf, zdsj});
    }

    // A line of `sl` at price `dj`, no discount, no tax, posted at `cbjj`.
    static documents::DocumentLine line(const QString &spbm, double sl, double dj, double cbjj,
                                        const QString &ph = {}, const QDate &scrq = {});

    // A document of `djlx` for CT001 from CK001, with `lines`, `sfje` paid into YH001.
    documents::Document document(int djlx, const QVector<documents::DocumentLine> &lines,
                                 double sfje = 0);

    // Checks and saves; fails the test when either refuses. Returns the id.
    qint64 checkAndSave(documents::Document &doc);

    // Every running balance a document can move, one text per row, rows whose values are
    // all zero left out (a reversal leaves behind the rows its document created, at zero).
    // UndoneByReversal leaves out what a reversal does not undo: the preset price, the
    // member cards and the order's taken-over flag.
    enum Scope { Everything, UndoneByReversal };
    QStringList balances(Scope scope = Everything);

    double scalarOf(const QString &sql, const QVariantList &params = {})
    {
        return conn().scalar(sql, params).toDouble();
    }

private:
    documents::DocumentSettings m_settings;
    std::unique_ptr<documents::DocumentService> m_service;
};

} // namespace testsupport
