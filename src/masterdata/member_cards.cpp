/*
 * Reads, checks, saves and deletes member cards in table hyk. It also makes the card windows' two
 * narrow writes: clearing the purchase figures and setting the disabled flag. CardTable and
 * editorValues fix the nine editor columns and their order, and cardFromValues maps that same
 * order back, so read, save and keepTypedChanges all pass through one value list. save runs check
 * first and hands any refusal to saveEditorRow; edits, clearing and disabling go through
 * core::writeChangedColumns against the values shown.
 */
#include "masterdata/member_cards.h"

#include "masterdata/code_use.h"
#include "masterdata/master_rows.h"
#include "masterdata/master_texts.h"
#include "masterdata/value_checks.h"
#include "db/connection.h"
#include "db/db_error.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

// The columns the card editor writes, in the order of editorValues.
const EditorRowTable CardTable{QStringLiteral("hyk"), QStringLiteral("kh"),
                               QStringLiteral("kh, fkrq, yxrq, xm, zjhm, dh, zz, bz, sybz"),
                               {}};

QVariantList editorValues(const MemberCard &c)
{
    // The number is stored in the form codeAsStored gives. This order must match CardTable.columns
    // and the indexes cardFromValues reads.
    return {codeAsStored(c.kh), QVariant(c.fkrq), QVariant(c.yxrq), c.xm, c.zjhm, c.dh,
            c.zz, c.bz, c.sybz};
}

// The editor's columns of `values` (as read or as stored) over `card`.
MemberCard cardFromValues(const QVariantList &v, MemberCard c)
{
    // QList::value yields a null QVariant past the end, which becomes ''. Fields outside the nine
    // (scrq, scje, ljje) keep c's values, which is how keepTypedChanges keeps fresh's purchase
    // figures.
    c.kh = textOrEmpty(v.value(0));
    c.fkrq = db::toDate(v.value(1));
    c.yxrq = db::toDate(v.value(2));
    c.xm = textOrEmpty(v.value(3));
    c.zjhm = textOrEmpty(v.value(4));
    c.dh = textOrEmpty(v.value(5));
    c.zz = textOrEmpty(v.value(6));
    c.bz = textOrEmpty(v.value(7));
    // sybz is read as a number, and any non-zero value means disabled.
    c.sybz = v.value(8).toInt() != 0;
    return c;
}

} // namespace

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
    // The first nine columns follow editorValues' order so they can feed cardFromValues; the three
    // purchase columns are read separately.
    db::Rows q = m_conn.exec(QStringLiteral("select kh, fkrq, yxrq, xm, zjhm, dh, zz, bz, sybz, "
                                             "scrq, scje, ljje from hyk where kh = ?"),
                              {number});
    if (!q.next())
        return std::nullopt;
    QVariantList values;
    for (int i = 0; i < 9; ++i)
        values << q.value(i);
    MemberCard c = cardFromValues(values, {});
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
    // The checks run in order and the first failure returns, naming the column whose box takes
    // focus. Trimming makes blanks-only count as empty.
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

    // The duplicate count uses the stored form of the number, the same value save writes.
    const QString number = codeAsStored(card.kh);
    qint64 taken = 0;
    if (mode == EditorMode::Add) {
        taken = m_conn.scalar(QStringLiteral("select count(*) from hyk where kh = ?"), {number})
                    .toLongLong();
    } else {
        // Excluding oldNumber means a card that keeps its own number is not counted as a
        // duplicate.
        taken = m_conn.scalar(QStringLiteral("select count(*) from hyk where kh = ? and kh <> ?"),
                              {number, oldNumber})
                    .toLongLong();
    }
    if (taken > 0)
        return Refusal{texts::CardNumberTaken, QStringLiteral("kh")};
    return std::nullopt;
}

MemberCardStore::SaveResult MemberCardStore::save(EditorMode mode, const MemberCard &card,
                                                  const MemberCard &read)
{
    // check is evaluated before the call. The reference-capturing lambda runs only if check raised
    // no refusal, and an edit is keyed by read.kh, so a renumbered card is found under its old
    // number.
    return saveEditorRow(
        m_conn, CardTable, mode, check(mode, card, read.kh),
        [&] { return std::pair{editorValues(card), editorValues(read)}; }, card.kh, read.kh);
}

MemberCard MemberCardStore::keepTypedChanges(const MemberCard &read, const MemberCard &typed,
                                             const MemberCard &fresh)
{
    // The merge is laid over fresh, so fields outside the nine, such as the purchase figures, come
    // from fresh.
    return cardFromValues(core::keepTypedChanges(editorValues(read), editorValues(typed),
                                                 editorValues(fresh)),
                          fresh);
}

bool MemberCardStore::remove(const QString &number)
{
    try {
        m_conn.execute(QStringLiteral("delete from hyk where kh = ?"), {number});
    } catch (const db::DbError &) {
        // A failed delete becomes false only when the card is referenced; any other error is
        // rethrown.
        if (isInUse(number))
            return false;
        throw;
    }
    return true;
}

core::RowWrite MemberCardStore::clearConsumption(const MemberCard &shown)
{
    // Expected values are what was shown; targets are an invalid (null) date and zeros. If a
    // purchase changed any of the three meanwhile, writeChangedColumns reports it instead of
    // writing.
    const core::EditedRow row{CardTable.table,
                              CardTable.codeColumn,
                              shown.kh,
                              {QStringLiteral("scrq"), QStringLiteral("scje"), QStringLiteral("ljje")},
                              {shown.scrq, shown.scje, shown.ljje},
                              {QDate(), 0.0, 0.0}};
    return core::writeChangedColumns(m_conn, row);
}

core::RowWrite MemberCardStore::setDisabled(const MemberCard &shown, bool disabled)
{
    // Only sybz is compared and written; the other columns are untouched.
    const core::EditedRow row{CardTable.table, CardTable.codeColumn, shown.kh,
                              {QStringLiteral("sybz")}, {shown.sybz}, {disabled}};
    return core::writeChangedColumns(m_conn, row);
}

} // namespace masterdata
