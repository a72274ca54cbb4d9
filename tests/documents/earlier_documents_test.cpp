#include "document_fixture.h"
#include "support/account_fixture.h"

#include "documents/earlier_documents.h"

#include <gtest/gtest.h>

namespace {

class EarlierDocuments : public testsupport::DocumentTest
{
protected:
    QStringList numbers(const QString &partner, const QDate &start, const QDate &end)
    {
        QStringList out;
        for (const auto &r : documents::listEarlierDocuments(conn(), 4, partner, start, end))
            out << QStringLiteral("%1:%2").arg(r.djbh).arg(r.dwmc);
        return out;
    }
};

// With a partner only documents still standing are offered (a return takes its lines from
// them); without one, every document of the type, reversed ones and their reversals too.
// Both ends of the period count, and a partner typed with quotes is only a value.
TEST_F(EarlierDocuments, PartnerChoosesStandingDocumentsAndThePeriodIncludesItsEnds)
{
    documents::Document kept = document(4, {line(QStringLiteral("SP01"), 1, 10, 5)});
    checkAndSave(kept);
    documents::Document reversed = document(4, {line(QStringLiteral("SP01"), 2, 10, 5)});
    const qint64 id = checkAndSave(reversed);
    ASSERT_TRUE(service().reverse(id, testsupport::administratorRights()).saved());

    const QString first = QStringLiteral("XS-2024-03-05-1:甲公司");
    const QString second = QStringLiteral("XS-2024-03-05-2:甲公司");
    struct Case
    {
        QString partner;
        QDate start, end;
        QStringList expected;
    };
    const Case cases[] = {
        {QStringLiteral("CT001"), Today, Today, {first}},
        {QString(), Today, Today, {first, second, second}},
        {QString(), Today.addDays(-30), Today.addDays(-1), {}},
        {QStringLiteral("CT001' OR '1'='1"), Today, Today, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.partner.toStdString());
        EXPECT_EQ(numbers(c.partner, c.start, c.end), c.expected);
    }
}

} // namespace
