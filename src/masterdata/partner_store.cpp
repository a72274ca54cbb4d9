/*
 * Backs the partner list, query, picker and editor over the wldwbm table. Values pass between a
 * Partner and the database as a list whose order is EditorColumns. editorValues turns the typed
 * term and limit into stored numbers, and partnerFromValues turns stored numbers back into text.
 * save converts both the typed and the read partner this way, so the shared editor-row writer
 * compares stored forms, and keepTypedChanges merges in the same form.
 */
#include "masterdata/partner_store.h"

#include "core/data_module.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "masterdata/code_use.h"
#include "masterdata/goods_partner_texts.h"
#include "masterdata/master_rows.h"
#include "masterdata/value_checks.h"

#include <cmath>
#include <limits>

#include <QSqlQuery>

namespace masterdata {

namespace {

// The position of each name here is the index editorValues and partnerFromValues use. A new column
// means changing EditorColumnCount and both functions together.
const QString EditorColumns = QStringLiteral(
    "dwbm, dwjc, dwmc, lxr, dh, yb, dz, dq, sh, khh, skqx, ysksx, cz, bz, zz");

// Must equal the number of names in EditorColumns, because read copies exactly this many values.
constexpr int EditorColumnCount = 15;

const EditorRowTable PartnerTable{QStringLiteral("wldwbm"), QStringLiteral("dwbm"),
                                  EditorColumns, {}};

// A number box's text as the number saved: empty (or not a number) is 0.
QString numberText(const QVariant &v)
{
    // Fifteen significant digits print a stored 30 as "30" and 0.1 as "0.1", without binary digits
    // such as 0.1000000000000000055.
    return QString::number(v.toDouble(), 'g', 15);
}

// A collection term is a whole number of days that fits the integer column.
constexpr double TermLimit = std::numeric_limits<int>::max();

QVariantList editorValues(const Partner &p)
{
    // In EditorColumns order. The code goes through codeAsStored and an empty category becomes a
    // null value. The term is rounded to whole days and the limit to an amount, and text that does
    // not parse saves 0.
    return {codeAsStored(p.dwbm),
            p.dwjc,
            p.dwmc,
            p.lxr,
            p.dh,
            p.yb,
            p.dz,
            p.dq.isEmpty() ? QVariant() : QVariant(p.dq),
            p.sh,
            p.khh,
            qRound(parseTypedNumber(p.skqx, TermLimit).value_or(0)),
            core::roundAmount(parseTypedNumber(p.ysksx, core::AmountLimit).value_or(0)),
            p.cz,
            p.bz,
            p.zz};
}

// The editor's columns of `values` (as read or as stored).
Partner partnerFromValues(const QVariantList &v)
{
    Partner p;
    p.dwbm = textOrEmpty(v.value(0));
    p.dwjc = textOrEmpty(v.value(1));
    p.dwmc = textOrEmpty(v.value(2));
    p.lxr = textOrEmpty(v.value(3));
    p.dh = textOrEmpty(v.value(4));
    p.yb = textOrEmpty(v.value(5));
    p.dz = textOrEmpty(v.value(6));
    p.dq = textOrEmpty(v.value(7));
    p.sh = textOrEmpty(v.value(8));
    p.khh = textOrEmpty(v.value(9));
    p.skqx = numberText(v.value(10));
    p.ysksx = numberText(v.value(11));
    p.cz = textOrEmpty(v.value(12));
    p.bz = textOrEmpty(v.value(13));
    // Any nonzero stored value counts as not in use.
    p.zz = v.value(14).toInt() != 0;
    return p;
}

} // namespace

BoundStatement partnerListStatement()
{
    // The inner join drops partners whose dq is null, as editorValues stores an empty category, or
    // names no dqbm row.
    return {QStringLiteral("SELECT c.*, d.dqmc\nFROM wldwbm c, dqbm d \nWHERE c.dq = d.dqbm\n"
                           "ORDER BY c.dwbm"),
            {}};
}

BoundStatement partnerQueryStatement(const QString &code, const QString &name)
{
    return containsQuery(QStringLiteral(" select * from wldwbm where 1=1 "),
                         {{QStringLiteral("dwbm"), code}, {QStringLiteral("dwmc"), name}},
                         QStringLiteral(" order by zz DESC,dwbm"));
}

QString partnerPickerSql()
{
    // zz=0 keeps inactive partners out of the picker.
    return QStringLiteral("select  dwbm,dwmc,qmys-qmyf as ysye,dq as dqbm\nfrom wldwbm\n"
                          "where zz=0 \norder by dwbm");
}

PartnerStore::PartnerStore(db::Connection &conn)
    : m_conn(conn)
{}

QString PartnerStore::nextCode()
{
    core::DataModule dm(&m_conn);
    return dm.GetNextCode(QStringLiteral("wldwbm"), QStringLiteral("dwbm"), PartnerPrefix,
                          PartnerCodeDigits);
}

Partner PartnerStore::newPartner(const QString &groupCode, QString *categoryName)
{
    Partner p;
    // Cleared first so that, when no category matches, the caller gets an empty name rather than
    // its old text.
    if (categoryName)
        categoryName->clear();
    const std::optional<CategoryRow> category =
        findCategory(m_conn, QStringLiteral("dqbm"), QStringLiteral("DQBM"),
                     QStringLiteral("DQMC"), groupCode);
    if (category) {
        p.dq = category->code;
        if (categoryName)
            *categoryName = category->name;
    }
    p.dwbm = nextCode();
    // Text "0" so that a new partner's term and limit pass the number checks unchanged.
    p.skqx = QStringLiteral("0");
    p.ysksx = QStringLiteral("0");
    return p;
}

std::optional<Partner> PartnerStore::read(const QString &code)
{
    db::Rows q = m_conn.exec(QStringLiteral("select ") + EditorColumns
                                  + QStringLiteral(" from wldwbm where dwbm = ?"),
                              {code});
    if (!q.next())
        return std::nullopt;
    QVariantList values;
    for (int i = 0; i < EditorColumnCount; ++i)
        values << q.value(i);
    return partnerFromValues(values);
}

QString PartnerStore::categoryName(const QString &code)
{
    return categoryNameOf(m_conn, QStringLiteral("dqbm"), QStringLiteral("dqbm"),
                          QStringLiteral("dqmc"), code);
}

bool PartnerStore::isInUse(const QString &code)
{
    return isCodeInUse(m_conn, QStringLiteral("wldwbm"), code);
}

CheckResult PartnerStore::check(EditorMode mode, const Partner &partner, const QString &oldCode)
{
    namespace f = partnerfield;
    if (partner.dwbm.trimmed().isEmpty())
        return Refusal{texts::PartnerCodeMissing, f::Code};
    const CheckResult textRefusal = checkTexts(
        PartnerTable.table,
        {{f::Code, QStringLiteral("单位编码"), partner.dwbm},
         {QStringLiteral("dwjc"), QStringLiteral("单位简称"), partner.dwjc},
         {f::Name, QStringLiteral("单位名称"), partner.dwmc},
         {QStringLiteral("lxr"), QStringLiteral("联系人"), partner.lxr},
         {QStringLiteral("dh"), QStringLiteral("电话"), partner.dh},
         {QStringLiteral("yb"), QStringLiteral("邮编"), partner.yb},
         {QStringLiteral("dz"), QStringLiteral("地址"), partner.dz},
         {QStringLiteral("sh"), QStringLiteral("税号"), partner.sh},
         {QStringLiteral("khh"), QStringLiteral("开户行"), partner.khh},
         {QStringLiteral("cz"), QStringLiteral("传真"), partner.cz},
         {QStringLiteral("bz"), QStringLiteral("备注"), partner.bz}});
    if (textRefusal)
        return textRefusal;
    // Parsing comes before the sign checks. "30" passes, "30.5" fails the whole-number test, and
    // "-3" parses and is whole, then is refused as negative below. The sign test reads the text,
    // so "-0" is refused too.
    const std::optional<double> term = parseTypedNumber(partner.skqx, TermLimit);
    if (!term || *term != std::floor(*term))
        return Refusal{texts::numberInvalid(QStringLiteral("收款期限")), f::Term};
    if (!parseTypedNumber(partner.ysksx, core::AmountLimit))
        return Refusal{texts::numberInvalid(QStringLiteral("受信额度")), f::Credit};
    if (partner.skqx.trimmed().startsWith(QLatin1Char('-')))
        return Refusal{texts::TermNegative, f::Term};
    if (partner.ysksx.trimmed().startsWith(QLatin1Char('-')))
        return Refusal{texts::CreditNegative, f::Credit};

    // The code is compared in the form it would be stored in, not as typed.
    const QString code = codeAsStored(partner.dwbm);
    if (isValueTaken(m_conn, PartnerTable.table, PartnerTable.codeColumn, code,
                     mode == EditorMode::Add, PartnerTable.codeColumn, oldCode))
        return Refusal{texts::PartnerCodeTaken, f::Code};

    if (partner.dwmc.trimmed().isEmpty())
        return Refusal{texts::PartnerNameMissing, f::Name};
    return std::nullopt;
}

PartnerStore::SaveResult PartnerStore::save(EditorMode mode, const Partner &partner,
                                            const Partner &read)
{
    // check runs before the writer and its result is passed in. The lambda builds the stored forms
    // only when the writer needs them, so a term typed as "30.0" against a read "30" compares
    // equal.
    return saveEditorRow(
        m_conn, PartnerTable, mode, check(mode, partner, read.dwbm),
        [&] { return std::pair{editorValues(partner), editorValues(read)}; }, partner.dwbm,
        read.dwbm);
}

Partner PartnerStore::keepTypedChanges(const Partner &read, const Partner &typed,
                                       const Partner &fresh)
{
    // The merge works on stored values, so the term and limit come back as numberText prints the
    // merged numbers.
    return partnerFromValues(core::keepTypedChanges(editorValues(read), editorValues(typed),
                                                    editorValues(fresh)));
}

bool PartnerStore::remove(const QString &code)
{
    return removeUnlessInUse(m_conn, PartnerTable.table, PartnerTable.codeColumn, code);
}

} // namespace masterdata
