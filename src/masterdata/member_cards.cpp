#include "masterdata/member_cards.h"

#include "masterdata/code_use.h"
#include "masterdata/master_texts.h"
#include "masterdata/value_checks.h"
#include "db/connection.h"
#include "db/db_error.h"

#include <QSqlQuery>

namespace masterdata {

MemberCard newMemberCard(const QDate &businessDate)
{
    MemberCard card;
    card.fkrq = businessDate;
    card.yxrq = businessDate.addDays(CardValidityDays);
    return card;
}

BoundStatement memberCardQuery(const QString &number, const QString &name)
{
    return containsQuery(QStringLiteral(" select * from hyk where 1=1 "),
                         {{QStringLiteral("kh"), number}, {QStringLiteral("xm"), name}},
                         QStringLiteral(" order by kh"));
}

QString memberCardListSql()
{
    return QStringLiteral("select * from hyk order by kh");
}

MemberCardStore::MemberCardStore(db::Connection &conn)
    : m_conn(conn)
{}

std::optional<MemberCard> MemberCardStore::read(const QString &number)
{
    db::Rows q = m_conn.exec(QStringLiteral("select kh, fkrq, yxrq, xm, zjhm, dh, zz, bz, sybz, "
                                             "scrq, scje, ljje from hyk where kh = ?"),
                              {number});
    if (!q.next())
        return std::nullopt;
    MemberCard c;
    c.kh = q.value(0).toString();
    c.fkrq = db::toDate(q.value(1));
    c.yxrq = db::toDate(q.value(2));
    c.xm = q.value(3).toString();
    c.zjhm = q.value(4).toString();
    c.dh = q.value(5).toString();
    c.zz = q.value(6).toString();
    c.bz = q.value(7).toString();
    c.sybz = q.value(8).toInt() != 0;
    c.scrq = db::toDate(q.value(9));
    c.scje = q.value(10).toDouble();
    c.ljje = q.value(11).toDouble();
    return c;
}

bool MemberCardStore::isInUse(const QString &number)
{
    return isCodeInUse(m_conn, QStringLiteral("hyk"), number);
}

CheckResult MemberCardStore::check(EditorMode mode, const MemberCard &card,
                                   const QString &oldNumber)
{
    if (card.kh.trimmed().isEmpty())
        return Refusal{texts::CardNumberMissing, QStringLiteral("kh")};
    if (card.xm.trimmed().isEmpty())
        return Refusal{texts::PersonNameMissing, QStringLiteral("xm")};
    if (card.zjhm.trimmed().isEmpty())
        return Refusal{texts::IdNumberMissing, QStringLiteral("zjhm")};
    if (!card.fkrq.isValid())
        return Refusal{texts::IssueDateMissing, QStringLiteral("fkrq")};
    if (!card.yxrq.isValid())
        return Refusal{texts::ValidDateMissing, QStringLiteral("yxrq")};
    if (CheckResult r = checkTexts(QStringLiteral("hyk"),
                                   {{QStringLiteral("kh"), QStringLiteral("卡号"), card.kh},
                                    {QStringLiteral("xm"), QStringLiteral("姓名"), card.xm},
                                    {QStringLiteral("zjhm"), QStringLiteral("证件号码"), card.zjhm},
                                    {QStringLiteral("dh"), QStringLiteral("电话"), card.dh},
                                    {QStringLiteral("zz"), QStringLiteral("地址"), card.zz},
                                    {QStringLiteral("bz"), QStringLiteral("备注"), card.bz}}))
        return r;

    const QString number = codeAsStored(card.kh);
    qint64 taken = 0;
    if (mode == EditorMode::Add) {
        taken = m_conn.scalar(QStringLiteral("select count(*) from hyk where kh = ?"), {number})
                    .toLongLong();
    } else {
        taken = m_conn.scalar(QStringLiteral("select count(*) from hyk where kh = ? and kh <> ?"),
                              {number, oldNumber})
                    .toLongLong();
    }
    if (taken > 0)
        return Refusal{texts::CardNumberTaken, QStringLiteral("kh")};
    return std::nullopt;
}

MemberCardStore::SaveResult MemberCardStore::save(EditorMode mode, const MemberCard &card,
                                                  const QString &oldNumber)
{
    SaveResult result;
    result.refusal = check(mode, card, oldNumber);
    if (result.refusal)
        return result;

    result.number = codeAsStored(card.kh);
    QVariantList params{result.number, QVariant(card.fkrq), QVariant(card.yxrq), card.xm,
                        card.zjhm, card.dh, card.zz, card.bz, card.sybz ? 1 : 0};
    if (mode == EditorMode::Add) {
        m_conn.execute(QStringLiteral("insert into hyk (kh, fkrq, yxrq, xm, zjhm, dh, zz, bz, "
                                      "sybz) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       params);
    } else {
        params << oldNumber;
        m_conn.execute(QStringLiteral("update hyk set kh = ?, fkrq = ?, yxrq = ?, xm = ?, "
                                      "zjhm = ?, dh = ?, zz = ?, bz = ?, sybz = ? where kh = ?"),
                       params);
    }
    return result;
}

bool MemberCardStore::remove(const QString &number)
{
    try {
        m_conn.execute(QStringLiteral("delete from hyk where kh = ?"), {number});
    } catch (const db::DbError &) {
        if (isInUse(number))
            return false;
        throw;
    }
    return true;
}

void MemberCardStore::clearConsumption(const QString &number)
{
    m_conn.execute(QStringLiteral("update hyk set scrq = NULL, scje = 0, ljje = 0 where kh = ?"),
                   {number});
}

void MemberCardStore::setDisabled(const QString &number, bool disabled)
{
    m_conn.execute(QStringLiteral("update hyk set sybz = ? where kh = ?"),
                   {disabled ? 1 : 0, number});
}

} // namespace masterdata
