// The account-set schema: configuration, operators and rights, masters, running
// balances, document headers and line tables. Rendered for each dialect by
// schema_render.cpp.
#include "db/schema.h"

namespace db {

namespace {

using K = ColumnKind;

// Text: nullable, no default.
ColumnDef txt(const char *name, int width = 0)
{
    return {QString::fromLatin1(name), K::Text, width, false, {}, false};
}

// Text key: never null.
ColumnDef key(const char *name, int width)
{
    return {QString::fromLatin1(name), K::Text, width, true, {}, false};
}

// Numbers, flags and balances are NOT NULL with default 0, so that sums, flags and
// counts never meet a NULL.
ColumnDef num(const char *name, K kind, const char *def = "0")
{
    return {QString::fromLatin1(name), kind, 0, true, QString::fromLatin1(def), false};
}

ColumnDef flt(const char *name) { return num(name, K::Float); }
ColumnDef amt(const char *name) { return num(name, K::Amount); }
ColumnDef flag(const char *name) { return num(name, K::Flag); }
ColumnDef integer(const char *name) { return num(name, K::Int); }

ColumnDef date(const char *name)
{
    return {QString::fromLatin1(name), K::Date, 0, false, {}, false};
}

ColumnDef identity(const char *name, K kind = K::Int)
{
    return {QString::fromLatin1(name), kind, 0, true, {}, true};
}

IndexDef index(const char *name, QStringList columns, bool unique = false)
{
    return {QString::fromLatin1(name), std::move(columns), unique, {}};
}

// Goods lines of trade documents (purchase, sale, retail and their returns, held bills).
QVector<ColumnDef> goodsLineColumns(bool withOrderQuantity)
{
    QVector<ColumnDef> cols{
        num("id", K::BigInt), num("hh", K::SmallInt), txt("spbm", 50), date("scrq"),
        {QStringLiteral("ph"), K::Text, 50, true, QStringLiteral("''"), false},
        flt("sl"), flt("dj"), amt("je"), num("zk", K::Amount, "1"), flt("zkdj"), amt("zkje"),
        num("sll", K::Decimal4), amt("sj"), flt("hsdj"), amt("hsje"), txt("bz", 50),
    };
    if (withOrderQuantity)
        cols << flt("jhsl");
    cols << amt("kpje") << flt("cbjj") << num("yyid", K::BigInt) << num("yyhh", K::SmallInt);
    return cols;
}

// Lines of internal stock and loan documents.
QVector<ColumnDef> stockLineColumns()
{
    return {
        num("id", K::BigInt), num("hh", K::SmallInt), txt("spbm", 50), date("scrq"),
        {QStringLiteral("ph"), K::Text, 50, true, QStringLiteral("''"), false},
        flt("sl"), flt("dj"), amt("je"), txt("bz", 50),
    };
}

QVector<ColumnDef> itemLineColumns()
{
    return {num("id", K::BigInt), num("hh", K::SmallInt), txt("bm", 10), amt("je"), txt("bz", 40)};
}

TableDef lineTable(const QString &name, QVector<ColumnDef> columns, bool indexGoods = true)
{
    TableDef t{name, std::move(columns), {QStringLiteral("id"), QStringLiteral("hh")}, {}};
    // The ledgers read one goods item's lines in document order.
    if (indexGoods)
        t.indexes << IndexDef{QStringLiteral("ix_%1_spbm_id").arg(name),
                              {QStringLiteral("spbm"), QStringLiteral("id")}, false, {}};
    return t;
}

// Header columns shared by posted documents and held retail bills.
QVector<ColumnDef> documentHeaderColumns()
{
    return {
        num("id", K::BigInt), num("djlx", K::SmallInt), txt("djbh", 20), date("rq"),
        txt("dwbm", 20), txt("ckbm", 10), txt("ckbm2", 20), txt("bmbm", 10), txt("jsr", 10),
        txt("zy", 60), amt("je"), amt("sfje"), amt("ye"), amt("kpje"), txt("xjyhbm", 10),
        txt("zdr", 10), flag("hcbz"), flag("hcd"), flag("dzbz"), txt("djgs", 6), date("skrq"),
        txt("kh", 30), integer("UpLoadFlag"),
    };
}

TableDef treeMaster(const char *table, const char *nameColumn)
{
    const QString t = QString::fromLatin1(table);
    return {t,
            {identity("ID"), integer("PARENT"), key(table, 10), txt(nameColumn, 60), txt("BZ", 200),
             flt("sl"), amt("je")},
            {QStringLiteral("ID")},
            {IndexDef{QStringLiteral("ux_%1_code").arg(t), {t}, true, {}}}};
}

TableDef loanLedger(const char *table, bool consignment)
{
    QVector<ColumnDef> cols{key("dwbm", 20), key("spbm", 30), flt("sl"), amt("cbje"), flt("cbjj"),
                            flag("gzbz"), flt("qcsl"), amt("qccbje"), flt("qccbjj")};
    if (consignment)
        cols << amt("dxje") << flt("dxjj") << amt("qcdxje") << flt("qcdxjj");
    const QString t = QString::fromLatin1(table);
    return {t, cols, {QStringLiteral("dwbm"), QStringLiteral("spbm")},
            {IndexDef{QStringLiteral("ix_%1_spbm").arg(t), {QStringLiteral("spbm")}, false, {}}}};
}

QVector<TableDef> buildAccountTables()
{
    QVector<TableDef> tables;

    // --- configuration ---
    {
        TableDef t{QStringLiteral("xtpz"),
                   {integer("ID"), txt("DWJC", 50), txt("DWQC", 100), txt("DH", 50), txt("CZDH", 50),
                    txt("DZ", 100), txt("SWDJH", 50), txt("KHH", 100), txt("YB", 10),
                    txt("CBHSFF", 10), integer("SLL"), num("DJXS", K::Int, "2")},
                   {QStringLiteral("ID")}, {}};
        for (int i = 1; i <= 11; ++i)
            t.columns << ColumnDef{QStringLiteral("KG%1").arg(i), K::Flag, 0, true, QStringLiteral("0"), false};
        t.columns << flag("XGRQ") << flag("XGDW") << flag("XGCK") << flag("XGZH") << flag("XGZK")
                  << flag("JRBBJ") << txt("DWBM", 20) << txt("CKBM", 10) << txt("ZHBM", 10)
                  << txt("SBM", 10) << integer("SBMWS") << integer("TMWS") << integer("SJWS")
                  << integer("ZLWS");
        tables << t;
    }
    tables << TableDef{QStringLiteral("lpz"),
                       {num("djlx", K::SmallInt), integer("hh"), txt("zdlm", 50), txt("ZDM", 50),
                        integer("Width"), flag("xsbz"), flag("xtbz"), integer("zh")},
                       {QStringLiteral("djlx"), QStringLiteral("hh")}, {}};
    tables << TableDef{QStringLiteral("report"),
                       {integer("id"), key("form", 50), txt("reportname", 50),
                        {QStringLiteral("report"), K::Blob, 0, false, {}, false}},
                       {QStringLiteral("form"), QStringLiteral("id")}, {}};
    tables << TableDef{QStringLiteral("sjlog"),
                       {integer("id"), txt("czy", 20), txt("title", 100),
                        {QStringLiteral("rq"), K::DateTime, 0, false, {}, false}},
                       {QStringLiteral("id")}, {}};
    tables << TableDef{QStringLiteral("fxqj"), {integer("ID"), txt("MC", 20), integer("TS")},
                       {QStringLiteral("ID")}, {}};

    // --- operators and rights ---
    {
        // mm holds a salted slow hash of the password, never the password itself.
        TableDef t{QStringLiteral("czyxx"), {integer("id"), txt("name", 10), txt("mm", 200)},
                   {QStringLiteral("id")}, {}};
        for (int i = 1; i <= 30; ++i)
            t.columns << ColumnDef{QStringLiteral("bz%1").arg(i), K::Int, 0, true, QStringLiteral("0"), false};
        // Empty slot: the receipts-and-payments report selects it to type its amount columns.
        t.columns << amt("je");
        tables << t;
    }
    tables << TableDef{QStringLiteral("zltPromises"),
                       {identity("ID"), integer("ParentID"), txt("PromiseName", 50),
                        txt("Description", 100)},
                       {QStringLiteral("ID")},
                       {index("ix_zltPromises_name", {QStringLiteral("PromiseName")})}};
    tables << TableDef{QStringLiteral("UserPromis"),
                       {integer("UserID"), integer("PromiseID"), integer("Enabled")},
                       {QStringLiteral("UserID"), QStringLiteral("PromiseID")}, {}};

    // --- masters ---
    tables << treeMaster("dqbm", "dqmc") << treeMaster("bmbm", "bmmc") << treeMaster("flbm", "flmc");
    tables << TableDef{QStringLiteral("ckbm"),
                       {key("ckbm", 10), txt("ckmc", 50), txt("bz", 200), flt("sl")},
                       {QStringLiteral("ckbm")}, {}};
    tables << TableDef{QStringLiteral("ygbm"),
                       {key("YGBM", 20), txt("YGMC", 10), txt("BM", 10), txt("DH", 20), txt("DZ", 60),
                        date("CSRQ"), txt("BZ", 200), flag("ZZ"), flt("sl"), amt("je")},
                       {QStringLiteral("YGBM")}, {}};
    tables << TableDef{QStringLiteral("xjyhbm"),
                       {key("bm", 10), txt("mc", 50), flt("qcye"), flt("qmye"), txt("bz", 200)},
                       {QStringLiteral("bm")}, {}};
    tables << TableDef{QStringLiteral("fybm"),
                       {key("fybm", 10), txt("fymc", 50), txt("bz", 200), amt("je")},
                       {QStringLiteral("fybm")}, {}};
    tables << TableDef{QStringLiteral("sybm"),
                       {key("sybm", 10), txt("symc", 50), txt("bz", 200), amt("je")},
                       {QStringLiteral("sybm")}, {}};
    // Renumbered 1..n by its window, so it has no key of its own.
    tables << TableDef{QStringLiteral("jbdwbm"), {integer("bm"), txt("mc", 20)}, {}, {}};
    tables << TableDef{QStringLiteral("wldwbm"),
                       {key("dwbm", 20), txt("dwmc", 60), txt("dwjc", 30), txt("dq", 10),
                        txt("lxr", 20), txt("dh", 30), txt("cz", 30), txt("dz", 100), txt("yb", 10),
                        txt("khh", 100), txt("sh", 30), integer("skqx"), amt("ysksx"), amt("qcys"),
                        amt("qcyf"), amt("qmys"), amt("qmyf"), txt("bz", 200), flag("zz"), flt("sl")},
                       {QStringLiteral("dwbm")},
                       {index("ix_wldwbm_dq", {QStringLiteral("dq")}),
                        index("ix_wldwbm_dwmc", {QStringLiteral("dwmc")})}};
    tables << TableDef{QStringLiteral("spbm"),
                       {key("spbm", 30), txt("spmc", 60), txt("spjc", 30), txt("spgg", 50),
                        txt("spxh", 30), txt("spcd", 20), txt("jbdw", 50), txt("sptm", 50),
                        txt("fl", 10), txt("cbsf", 10), num("BZQ", K::SmallInt), integer("kcsx"),
                        integer("kcxx"), flt("lsj"), flt("ysj1"), flt("ysj2"), flt("ysj3"),
                        flt("zdsj"), flt("zxjj"), flt("qckcsl"), flt("qckcje"), flt("qccbjj"),
                        flt("kcsl"), amt("kcje"), flt("cbjj"), flag("gzbz"), flag("tjbz"),
                        flag("zz"), txt("bz", 200)},
                       {QStringLiteral("spbm")},
                       {index("ix_spbm_sptm", {QStringLiteral("sptm")}),
                        index("ix_spbm_fl", {QStringLiteral("fl")}),
                        index("ix_spbm_spmc", {QStringLiteral("spmc")})}};
    tables << TableDef{QStringLiteral("hyk"),
                       {key("kh", 30), txt("xm", 20), txt("dh", 30), txt("zjhm", 30), txt("zz", 100),
                        date("fkrq"), date("yxrq"), flag("sybz"), amt("ljje"), amt("scje"),
                        date("scrq"), txt("bz", 200)},
                       {QStringLiteral("kh")}, {}};
    // Exactly these five columns, no key and no defaults: older sets create it the same way.
    tables << TableDef{QStringLiteral("CuXiaoFeiYong"),
                       {txt("CustID", 50),
                        {QStringLiteral("TransDate"), K::DateTime, 0, false, {}, false},
                        {QStringLiteral("Amount"), K::Float, 0, false, {}, false},
                        txt("Type", 50), txt("Notes", 200)},
                       {},
                       {index("ix_CuXiaoFeiYong_CustID", {QStringLiteral("CustID")})}};

    // --- running-balance ledgers ---
    tables << TableDef{QStringLiteral("sptz"),
                       {key("ckbm", 10), key("spbm", 30), flt("sl"), flt("qcsl")},
                       {QStringLiteral("ckbm"), QStringLiteral("spbm")},
                       {index("ix_sptz_spbm", {QStringLiteral("spbm")})}};
    {
        TableDef t{QStringLiteral("sppctz"),
                   {identity("ID", K::BigInt), key("CKBM", 20), key("SPBM", 30), flt("JJ"),
                    {QStringLiteral("PH"), K::Text, 50, true, QStringLiteral("''"), false},
                    date("SCRQ"), flt("SL"), flt("qcsl"), flag("GZBZ")},
                   {QStringLiteral("ID")}, {}};
        // A batch is (warehouse, goods, cost, number, production date); two batches without a
        // production date are the same batch.
        t.indexes << IndexDef{QStringLiteral("ux_sppctz_batch"),
                              {QStringLiteral("CKBM"), QStringLiteral("SPBM"), QStringLiteral("JJ"),
                               QStringLiteral("PH"), QStringLiteral("SCRQ")},
                              true,
                              {QStringLiteral("SCRQ")}};
        t.indexes << index("ix_sppctz_spbm", {QStringLiteral("SPBM"), QStringLiteral("CKBM")});
        tables << t;
    }
    tables << loanLedger("jcsptz", false) << loanLedger("jjsptz", false) << loanLedger("wtdxtz", true);

    // --- documents ---
    // hh and dj are empty slots that the ledgers select from an empty header query to get a
    // line number and typed quantity columns for the rows they build.
    tables << TableDef{QStringLiteral("prindx"),
                       documentHeaderColumns() << num("hh", K::SmallInt) << flt("dj"),
                       {QStringLiteral("id")},
                       // The ledgers of a partner, handler, department, account or second
                       // warehouse (the receiving account of a transfer) over a period.
                       {index("ix_prindx_djlx_rq", {QStringLiteral("djlx"), QStringLiteral("rq")}),
                        // By date with the id: the first and last id of a period's
                        // documents come from the index alone (the ledgers narrow a goods
                        // item's lines to that range).
                        index("ix_prindx_rq_id", {QStringLiteral("rq"), QStringLiteral("id")}),
                        index("ix_prindx_djlx_djbh", {QStringLiteral("djlx"), QStringLiteral("djbh")}),
                        index("ix_prindx_dwbm_rq", {QStringLiteral("dwbm"), QStringLiteral("rq")}),
                        index("ix_prindx_ckbm", {QStringLiteral("ckbm")}),
                        index("ix_prindx_bmbm", {QStringLiteral("bmbm")}),
                        index("ix_prindx_ckbm2_rq", {QStringLiteral("ckbm2"), QStringLiteral("rq")}),
                        index("ix_prindx_jsr_rq", {QStringLiteral("jsr"), QStringLiteral("rq")}),
                        index("ix_prindx_xjyhbm_rq", {QStringLiteral("xjyhbm"), QStringLiteral("rq")}),
                        index("ix_prindx_upload", {QStringLiteral("UpLoadFlag")})}};
    tables << TableDef{QStringLiteral("prindxdd"),
                       {num("id", K::BigInt), num("djlx", K::SmallInt), txt("djbh", 20), date("rq"),
                        date("jhrq"), txt("dwbm", 20), txt("jsr", 10), txt("zy", 60), amt("je"),
                        txt("zdr", 10), flag("wcbz"), flag("yzxbz"),
                        // Empty slot for the quantity columns of the order drill-down.
                        flt("dj")},
                       {QStringLiteral("id")},
                       {index("ix_prindxdd_djlx_rq", {QStringLiteral("djlx"), QStringLiteral("rq")}),
                        index("ix_prindxdd_dwbm", {QStringLiteral("dwbm")})}};
    tables << TableDef{QStringLiteral("prindxcg"), documentHeaderColumns(), {QStringLiteral("id")},
                       {index("ix_prindxcg_zdr", {QStringLiteral("zdr")})}};
    // How many documents of each type and date are not red reversals: the count that numbers
    // the next document, kept by the triggers of billCounterSql() on every row of prindx
    // added, deleted or changed, so that numbering reads one row instead of counting.
    tables << TableDef{QStringLiteral("djbhjs"),
                       {num("djlx", K::SmallInt), {QStringLiteral("rq"), K::Date, 0, true, {}, false},
                        integer("js")},
                       {QStringLiteral("djlx"), QStringLiteral("rq")},
                       {}};
    // The stock movement summary: per goods, warehouse, month (yyyymm) and movement kind the
    // quantity, the posted amount and the discounted amount of the lines, kept by the
    // document layer (see movement_summary.h).
    tables << TableDef{QStringLiteral("kcydhz"),
                       {key("spbm", 50), key("ckbm", 20), integer("ny"), key("lx", 8), flt("sl"),
                        amt("je"), amt("zkje")},
                       {QStringLiteral("spbm"), QStringLiteral("ckbm"), QStringLiteral("ny"),
                        QStringLiteral("lx")},
                       {index("ix_kcydhz_ny", {QStringLiteral("ny")})}};
    // The month-end balances: per goods, warehouse and month (yyyymm) what the posted
    // documents' lines leave in stock, quantity and posted amount, kept beside the summary
    // (see month_end_balances.h).
    tables << TableDef{QStringLiteral("kcymjc"),
                       {key("spbm", 50), key("ckbm", 20), integer("ny"), flt("sl"), amt("je")},
                       {QStringLiteral("spbm"), QStringLiteral("ckbm"), QStringLiteral("ny")},
                       {index("ix_kcymjc_ny", {QStringLiteral("ny")})}};
    // Sales headers handed to the POS sync library; the POS counts the rows not yet uploaded.
    tables << TableDef{QStringLiteral("xiaoshouzb"), documentHeaderColumns(), {QStringLiteral("id")},
                       {index("ix_xiaoshouzb_upload", {QStringLiteral("UpLoadFlag")})}};
    // Where the sales and returns that came from other sites came from: the sending site,
    // the document's id and number there, the identity of the set it was made in ('' where
    // the sender did not say), the id it is kept under here, and a digest of its lines (''
    // for origins recorded before lines were compared) (see documents'
    // received_documents.h; the row '' / 0 bounds the documents kept before origins were).
    // Keyed by the document here: two documents may claim one origin, and both are kept.
    tables << TableDef{QStringLiteral("djly"),
                       {key("zdbh", 30), num("yid", K::BigInt), num("id", K::BigInt),
                        txt("ydjbh", 20),
                        {QStringLiteral("ztid"), K::Text, 32, true, QStringLiteral("''"), false},
                        {QStringLiteral("mxzy"), K::Text, 32, true, QStringLiteral("''"), false, true, false},
                        {QStringLiteral("nrzy"), K::Text, 32, true, QStringLiteral("''"), false, true, false}},
                       {QStringLiteral("id"), QStringLiteral("yid")},
                       {index("ix_djly_id", {QStringLiteral("id")}),
                        index("ix_djly_ydjbh", {QStringLiteral("zdbh"), QStringLiteral("ydjbh")}),
                        index("ix_djly_site", {QStringLiteral("zdbh"), QStringLiteral("yid")}),
                        index("ix_djly_set", {QStringLiteral("ztid"), QStringLiteral("yid")})}};

    // What a till's data file held when it was last imported in full, per sending site: the
    // bytes of its documents (from the first one's line to the end of the last one's), as
    // many bytes (cd), their MD5 (nrzy) and how many documents (djs). A till that sends
    // everything every time repeats them the next day: the import then reads only what
    // follows them. Dropped by the triggers of renderImportedContentsGuards() whenever an
    // origin, or a document that has one, changes or goes, which could make it untrue.
    tables << TableDef{QStringLiteral("zdwj"),
                       {key("zdbh", 30), num("cd", K::BigInt),
                        {QStringLiteral("nrzy"), K::Text, 32, true, QStringLiteral("''"), false},
                        integer("djs")},
                       {QStringLiteral("zdbh")},
                       {}};

    for (const char *t : {"jhd", "jhthd", "xsd", "xsthd", "lsd", "lsthd", "lsdcg"})
        tables << lineTable(QString::fromLatin1(t), goodsLineColumns(false));
    for (const char *t : {"jhdd", "xsdd"})
        tables << lineTable(QString::fromLatin1(t), goodsLineColumns(true));
    for (const char *t : {"fkd", "skd"}) {
        QVector<ColumnDef> cols{num("id", K::BigInt), num("hh", K::SmallInt), num("djid", K::BigInt),
                                flt("jsje")};
        const QVector<ColumnDef> goods = goodsLineColumns(false);
        // The goods columns from spbm to cbjj, which these windows never fill.
        for (int i = 2; i < goods.size() - 2; ++i)
            cols << goods.at(i);
        cols << txt("ckbm", 50);
        TableDef table = lineTable(QString::fromLatin1(t), cols, false);
        table.indexes << IndexDef{QStringLiteral("ix_%1_djid").arg(QLatin1String(t)),
                                  {QStringLiteral("djid")}, false, {}};
        tables << table;
    }
    for (const char *t : {"lld", "tld", "ccprk", "bsd", "byd", "jjd", "jjhcd", "jcd", "jchrd"})
        tables << lineTable(QString::fromLatin1(t), stockLineColumns());
    for (const char *t : {"chyk", "chtj", "wtfh", "wtjs", "wtth", "wttj"}) {
        QVector<ColumnDef> cols = stockLineColumns();
        cols << flt("cbjj");
        tables << lineTable(QString::fromLatin1(t), cols);
    }
    {
        QVector<ColumnDef> cols = stockLineColumns();
        cols << txt("rkckbz", 1);
        // Lines taken out of stock and lines put into stock are numbered 1..n each.
        TableDef table = lineTable(QStringLiteral("zzcx"), cols);
        table.primaryKey = {QStringLiteral("id"), QStringLiteral("rkckbz"), QStringLiteral("hh")};
        tables << table;
    }
    for (const char *t : {"fyzc", "qtsy", "yfkzj", "yfkjs", "yskzj", "yskjs"}) {
        TableDef table = lineTable(QString::fromLatin1(t), itemLineColumns(), false);
        table.indexes << IndexDef{QStringLiteral("ix_%1_bm").arg(QLatin1String(t)),
                                  {QStringLiteral("bm")}, false, {}};
        tables << table;
    }

    // The identity of the set, written when the set is created: a restore accepts only a
    // backup that carries the code of the set it replaces. ztid names the set's documents
    // wherever they travel: random, shared with no other set, made anew at each reset.
    tables << TableDef{QStringLiteral("ztxx"), {key("code", 20), txt("ztid", 32)}, {}, {}};
    // Every identity the set had in its lives, with the first document id made under it: a
    // restore gives the set a new identity while the documents it holds keep theirs, so that
    // an own document's identity is the one whose range holds its id (see set_identity.h).
    // gy marks a life the set took from another set's backup, which went on in that set. A
    // restored backup's life that holds none of its documents is kept under a qsid below 1.
    tables << TableDef{QStringLiteral("ztbs"),
                       {num("qsid", K::BigInt), key("ztid", 32), flag("gy")},
                       {QStringLiteral("qsid")}, {}};
    // The identities the set received documents under, per first site: a site that turns up
    // under a second one (a till restored or reinstalled, two tills given one code) is named.
    tables << TableDef{QStringLiteral("zdzt"), {key("zdbh", 30), key("ztid", 32)},
                       {QStringLiteral("zdbh"), QStringLiteral("ztid")}, {}};

    // --- bills of materials ---
    tables << TableDef{QStringLiteral("bomindex"),
                       {integer("id"), {QStringLiteral("name"), K::Text, 30, true, {}, false}},
                       {QStringLiteral("id")}, {}};
    tables << TableDef{QStringLiteral("bomdetail"),
                       {integer("id"), integer("hh"), key("spbm", 30), num("sl", K::Float, "1"),
                        {QStringLiteral("rkbz"), K::Char, 4, true, {}, false}},
                       {QStringLiteral("id"), QStringLiteral("hh")},
                       {index("ix_bomdetail_spbm", {QStringLiteral("spbm")})}};
    return tables;
}

QVector<UseGuard> buildUseGuards()
{
    const QStringList goodsLines{"jhd", "jhthd", "xsd", "xsthd", "lsd", "lsthd", "lsdcg", "jhdd",
                                 "xsdd", "fkd", "skd", "lld", "tld", "ccprk", "bsd", "byd",
                                 "jjd", "jjhcd", "jcd", "jchrd", "chyk", "chtj", "wtfh", "wtjs",
                                 "wtth", "wttj", "zzcx", "sptz", "sppctz", "jcsptz", "jjsptz",
                                 "wtdxtz", "bomdetail"};
    UseGuard goods{QStringLiteral("spbm"), QStringLiteral("spbm"), {}};
    for (const QString &t : goodsLines)
        goods.users << UseGuard::User{t, QStringLiteral("spbm")};

    const auto headers = [](const char *column, bool withOrders) {
        QVector<UseGuard::User> users{{QStringLiteral("prindx"), QString::fromLatin1(column)},
                                      {QStringLiteral("prindxcg"), QString::fromLatin1(column)}};
        if (withOrders)
            users << UseGuard::User{QStringLiteral("prindxdd"), QString::fromLatin1(column)};
        return users;
    };

    UseGuard partners{QStringLiteral("wldwbm"), QStringLiteral("dwbm"), headers("dwbm", true)};
    partners.users << UseGuard::User{QStringLiteral("jcsptz"), QStringLiteral("dwbm")}
                   << UseGuard::User{QStringLiteral("jjsptz"), QStringLiteral("dwbm")}
                   << UseGuard::User{QStringLiteral("wtdxtz"), QStringLiteral("dwbm")}
                   << UseGuard::User{QStringLiteral("CuXiaoFeiYong"), QStringLiteral("CustID")};

    UseGuard warehouses{QStringLiteral("ckbm"), QStringLiteral("ckbm"), headers("ckbm", false)};
    warehouses.users << UseGuard::User{QStringLiteral("prindx"), QStringLiteral("ckbm2")}
                     << UseGuard::User{QStringLiteral("sptz"), QStringLiteral("ckbm")}
                     << UseGuard::User{QStringLiteral("sppctz"), QStringLiteral("CKBM")};

    UseGuard accounts{QStringLiteral("xjyhbm"), QStringLiteral("bm"), headers("xjyhbm", false)};
    accounts.users << UseGuard::User{QStringLiteral("prindx"), QStringLiteral("ckbm2")};

    UseGuard expenses{QStringLiteral("fybm"), QStringLiteral("fybm"), {}};
    for (const char *t : {"fyzc", "yfkzj", "yskjs"})
        expenses.users << UseGuard::User{QString::fromLatin1(t), QStringLiteral("bm")};
    UseGuard incomes{QStringLiteral("sybm"), QStringLiteral("sybm"), {}};
    for (const char *t : {"qtsy", "yfkjs", "yskzj"})
        incomes.users << UseGuard::User{QString::fromLatin1(t), QStringLiteral("bm")};

    return {
        goods,
        partners,
        warehouses,
        accounts,
        expenses,
        incomes,
        {QStringLiteral("ygbm"), QStringLiteral("YGBM"), headers("jsr", true)},
        {QStringLiteral("bmbm"), QStringLiteral("bmbm"), headers("bmbm", false)},
        {QStringLiteral("hyk"), QStringLiteral("kh"), headers("kh", false)},
        {QStringLiteral("dqbm"), QStringLiteral("dqbm"), {{QStringLiteral("wldwbm"), QStringLiteral("dq")}}},
        {QStringLiteral("flbm"), QStringLiteral("flbm"), {{QStringLiteral("spbm"), QStringLiteral("fl")}}},
    };
}

} // namespace

const QVector<TableDef> &accountTables()
{
    static const QVector<TableDef> tables = buildAccountTables();
    return tables;
}

const TableDef &accountSetListTable()
{
    static const TableDef table{QStringLiteral("erp_ztmc"),
                                {num("id", K::Int), key("code", 20), txt("ztmc", 50),
                                 flag("IsDefault")},
                                {QStringLiteral("id")},
                                {index("ux_erp_ztmc_code", {QStringLiteral("code")}, true)}};
    return table;
}

const QVector<UseGuard> &useGuards()
{
    static const QVector<UseGuard> guards = buildUseGuards();
    return guards;
}

} // namespace db
