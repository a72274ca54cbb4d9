/*
 * Reads and writes bills of materials in bomindex and bomdetail through one connection. lists,
 * lineViews and load are plain reads ordered by id or by line number hh. check validates a draft
 * on its own. save rewrites the header and every line inside one write transaction, and remove
 * deletes both tables' rows. textOf turns null columns into empty text and trims the rest, so
 * names and flags are compared without padding.
 */
#include "stockdocs/bom_store.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "stockdocs/stock_texts.h"

#include <QSqlQuery>

#include <cmath>

namespace stockdocs {

namespace {

QString textOf(const QVariant &v)
{
    // A null column becomes empty text and other values are trimmed, so a stored flag compares
    // equal to texts::BomOut or texts::BomIn.
    return v.isNull() ? QString() : v.toString().trimmed();
}

bool hasGoods(const BomLine &line)
{
    return !line.spbm.trimmed().isEmpty();
}

} // namespace

QVector<BomList> BomStore::lists()
{
    QVector<BomList> result;
    db::Rows q = m_conn.exec(QStringLiteral("SELECT id, name FROM bomindex ORDER BY id"));
    while (q.next())
        result.push_back({q.value(0).toInt(), textOf(q.value(1))});
    return result;
}

QVector<BomLineView> BomStore::lineViews(int id)
{
    QVector<BomLineView> result;
    // The LEFT JOIN keeps a line whose goods are gone; its describing columns come back null and
    // are turned into empty text.
    db::Rows q = m_conn.exec(
        QStringLiteral("SELECT a.rkbz, a.spbm, b.spmc, b.spgg, b.spxh, b.jbdw, a.sl "
                       "FROM bomdetail a LEFT JOIN spbm b ON a.spbm = b.spbm "
                       "WHERE a.id = ? ORDER BY a.hh"),
        {id});
    while (q.next()) {
        result.push_back({textOf(q.value(0)), textOf(q.value(1)), textOf(q.value(2)),
                          textOf(q.value(3)), textOf(q.value(4)), textOf(q.value(5)),
                          q.value(6).toDouble()});
    }
    return result;
}

std::optional<BomDraft> BomStore::load(int id)
{
    const QVariant name = m_conn.scalar(QStringLiteral("SELECT name FROM bomindex WHERE id = ?"),
                                        {id});
    // A null result is taken to mean there is no such list.
    if (name.isNull())
        return std::nullopt;
    BomDraft draft;
    draft.id = id;
    draft.name = textOf(name);
    db::Rows q = m_conn.exec(
        QStringLiteral("SELECT spbm, sl, rkbz FROM bomdetail WHERE id = ? ORDER BY hh"), {id});
    while (q.next())
        draft.lines.push_back({textOf(q.value(0)), q.value(1).toDouble(), textOf(q.value(2))});
    return draft;
}

std::optional<BomRefusal> BomStore::check(const BomDraft &draft)
{
    if (draft.name.trimmed().isEmpty())
        return BomRefusal{texts::BomNameMissing, BomField::Name, -1};
    bool any = false;
    for (int i = 0; i < draft.lines.size(); ++i) {
        const BomLine &line = draft.lines.at(i);
        // Lines without goods are skipped whatever their quantity or flag, just as save drops
        // them.
        if (!hasGoods(line))
            continue;
        // NaN and infinities fail isfinite; 0 and negative quantities fail the second test.
        if (!std::isfinite(line.sl) || line.sl <= 0)
            return BomRefusal{texts::QuantityNotPositive, BomField::Lines, i};
        if (line.rkbz != texts::BomOut && line.rkbz != texts::BomIn)
            return BomRefusal{texts::BomFlagMissing, BomField::Lines, i};
        any = true;
    }
    // A draft with no lines, or only blank ones, is refused.
    if (!any)
        return BomRefusal{texts::BomNoLines, BomField::Lines, -1};
    return std::nullopt;
}

int BomStore::save(const BomDraft &draft)
{
    // The name is trimmed, then cut to BomNameLength characters.
    const QString name = draft.name.trimmed().left(BomNameLength);
    int id = 0;
    db::runInWriteTransaction(m_conn, [&] {
        m_conn.lockTable(QStringLiteral("bomindex"));
        id = draft.id;
        bool exists = false;
        // execute returns the count of affected rows. If the update touches no row, exists stays
        // false and the insert below recreates the list under the same id.
        if (id > 0) {
            exists = m_conn.execute(QStringLiteral("UPDATE bomindex SET name = ? WHERE id = ?"),
                                    {name, id}) > 0;
        } else {
            id = int(m_conn.nextId(QStringLiteral("bomindex")));
        }
        // A list deleted at another workstation while it was edited here is written again.
        if (!exists) {
            m_conn.execute(QStringLiteral("INSERT INTO bomindex (id, name) VALUES (?, ?)"),
                           {id, name});
        }
        // Old lines are deleted and the kept lines inserted again, so hh restarts at 1 with no
        // gaps.
        m_conn.execute(QStringLiteral("DELETE FROM bomdetail WHERE id = ?"), {id});
        int hh = 0;
        for (const BomLine &line : draft.lines) {
            if (!hasGoods(line))
                continue;
            m_conn.execute(QStringLiteral("INSERT INTO bomdetail (id, hh, spbm, sl, rkbz) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {id, ++hh, line.spbm.trimmed(), core::roundQuantity(line.sl),
                            line.rkbz});
        }
        return true;
    });
    return id;
}

void BomStore::remove(int id)
{
    db::runInWriteTransaction(m_conn, [&] {
        // Both deletes run in one transaction, so neither table keeps rows of a removed list.
        m_conn.execute(QStringLiteral("DELETE FROM bomindex WHERE id = ?"), {id});
        m_conn.execute(QStringLiteral("DELETE FROM bomdetail WHERE id = ?"), {id});
        return true;
    });
}

} // namespace stockdocs
