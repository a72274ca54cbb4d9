#include "system/account_reset.h"

#include "core/rights_cache.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "system/admin_rights.h"

namespace core {

const QStringList &accountResetTables()
{
    static const QStringList tables{
        QStringLiteral("jhdd"),  QStringLiteral("jhd"),   QStringLiteral("jhthd"),
        QStringLiteral("fkd"),   QStringLiteral("xsdd"),  QStringLiteral("xsd"),
        QStringLiteral("xsthd"), QStringLiteral("skd"),   QStringLiteral("lsd"),
        QStringLiteral("lsthd"), QStringLiteral("wtfh"),  QStringLiteral("wtjs"),
        QStringLiteral("wtth"),  QStringLiteral("wttj"),  QStringLiteral("lld"),
        QStringLiteral("tld"),   QStringLiteral("ccprk"), QStringLiteral("bsd"),
        QStringLiteral("byd"),   QStringLiteral("chyk"),  QStringLiteral("chtj"),
        QStringLiteral("zzcx"),  QStringLiteral("jjd"),   QStringLiteral("jjhcd"),
        QStringLiteral("jcd"),   QStringLiteral("jchrd"), QStringLiteral("fyzc"),
        QStringLiteral("qtsy"),  QStringLiteral("yfkzj"), QStringLiteral("yfkjs"),
        QStringLiteral("yskzj"), QStringLiteral("yskjs"), QStringLiteral("prindx"),
        QStringLiteral("prindxcg"), QStringLiteral("prindxdd"), QStringLiteral("lsdcg"),
        QStringLiteral("sjlog"),
    };
    return tables;
}

bool resetAccountSet(db::Connection &conn, const RightsCache &rights)
{
    if (!rights.CheckRight(AccountResetRight, true))
        return false;
    // Running balances back to their openings, after the documents that moved them.
    static const QStringList balances{
        QStringLiteral("update sptz set sl=qcsl"),
        QStringLiteral("delete from sptz where qcsl=0"),
        QStringLiteral("update sppctz set sl=qcsl,gzbz=0"),
        QStringLiteral("delete from sppctz where qcsl=0"),
        QStringLiteral("update spbm set kcsl=qckcsl,cbjj=qccbjj,kcje=qckcje,gzbz=0"),
        QStringLiteral("update wldwbm set qmys=qcys,qmyf=qcyf"),
        QStringLiteral("update xjyhbm set qmye=qcye"),
        QStringLiteral("update jjsptz set sl=qcsl,cbjj=qccbjj,cbje=qccbje,gzbz=0"),
        QStringLiteral("delete from jjsptz where qcsl=0"),
        QStringLiteral("update jcsptz set sl=qcsl,cbjj=qccbjj,cbje=qccbje,gzbz=0"),
        QStringLiteral("delete from jcsptz where qcsl=0"),
        QStringLiteral("update wtdxtz set sl=qcsl,cbjj=qccbjj,cbje=qccbje,dxjj=qcdxjj,"
                       "dxje=qcdxje,gzbz=0"),
        QStringLiteral("delete from wtdxtz where qcsl=0"),
    };

    db::Transaction tx(conn);
    for (const QString &table : accountResetTables())
        conn.execute(QStringLiteral("delete from ") + table);
    // The movement summary and month-end balances of the documents just deleted.
    conn.execute(QStringLiteral("delete from kcydhz"));
    conn.execute(QStringLiteral("delete from kcymjc"));
    // The origins of the received documents (and the identities their sites came under) and
    // the upload queue of the sales, all gone: ids start again at 1, and a new document
    // under an old id is neither received nor sent.
    // Under a new identity, so that no set takes the new documents for the old ones.
    conn.execute(QStringLiteral("delete from djly"));
    conn.execute(QStringLiteral("delete from zdzt"));
    conn.execute(QStringLiteral("delete from xiaoshouzb"));
    db::renewAccountSetIdentity(conn);
    for (const QString &sql : balances)
        conn.execute(sql);
    tx.commit();
    return true;
}

} // namespace core
