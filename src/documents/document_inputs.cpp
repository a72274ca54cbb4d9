/*
 * Checks a document's input before it is saved. Numbers are checked against the quantity and
 * amount ranges, and texts against storability and the account schema's column widths. The
 * header's codes and the lines' goods and item codes are checked against their master tables, and
 * each code found is rewritten to the master row's spelling. headerCodes and goodsCodes build the
 * lookups for both codeLookups and the check functions, which pair results with codes by position,
 * so both paths must list the same statements in the same order. A refusal comes back as a
 * CheckFailure naming the field and, for a line, its index; -1 stands for the header.
 */
#include "documents/document_inputs.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "documents/document_policy.h"
#include "documents/document_service.h"
#include "masterdata/value_checks.h"
#include "db/folded_key.h"

#include <QHash>
#include <QSqlQuery>

#include <cmath>

namespace documents {

namespace {

CheckFailure lineFailure(const QString &message, int index)
{
    return CheckFailure{message, Field::Lines, index};
}

// A line column reached through a member pointer, so one loop checks every listed column.
// quantityColumn picks fitsQuantity over fitsAmount, and label is UTF-8 text.
struct NumberMember
{
    double DocumentLine::*member;
    bool quantityColumn;
    const char *label;
};

// What the operator enters on a line (the item lines' and the till's amounts are entered
// too, but they are computed from nothing else, so they are looked at with the rest).
const NumberMember EnteredLineNumbers[] = {
    {&DocumentLine::sl, true, "数量"},      {&DocumentLine::dj, true, "单价"},
    {&DocumentLine::zk, false, "折扣"},     {&DocumentLine::sll, false, "税率"},
    {&DocumentLine::cbjj, true, "成本价"},  {&DocumentLine::kpje, false, "开票金额"},
};
// These are checked only under NumberScope::All.
const NumberMember DerivedLineNumbers[] = {
    {&DocumentLine::je, false, "金额"},      {&DocumentLine::zkdj, true, "折后单价"},
    {&DocumentLine::zkje, false, "折后金额"}, {&DocumentLine::sj, false, "税额"},
    {&DocumentLine::hsdj, true, "含税单价"},  {&DocumentLine::hsje, false, "含税金额"},
};

// Whether `text` can be stored in a column of `width` characters (0: any length).
std::optional<QString> textRefusal(const QString &text, int width, const QString &label)
{
    // Storability is tested first, so a text refused for both reasons gets the not-storable
    // message.
    if (!db::isStorableText(text))
        return masterdata::texts::textNotStorable(label);
    // size() counts UTF-16 units, and the costlier toUcs4 count runs only when that exceeds the
    // width. With width 1, one character outside the BMP has size 2 but one UCS-4 unit, so it
    // passes.
    if (width > 0 && text.size() > width && text.toUcs4().size() > width)
        return masterdata::texts::textTooLong(label, width);
    return std::nullopt;
}

int widthOf(const QString &table, const QString &column)
{
    // An unknown table or column gives width 0, which accepts any length.
    const db::TableDef *t = db::findAccountTable(table);
    const db::ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->width : 0;
}

QString textLabel(const QString &column)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("djbh"), QStringLiteral("单据编号")},
        {QStringLiteral("dwbm"), QStringLiteral("单位编码")},
        {QStringLiteral("ckbm"), QStringLiteral("仓库编码")},
        {QStringLiteral("ckbm2"), QStringLiteral("仓库编码")},
        {QStringLiteral("bmbm"), QStringLiteral("部门编码")},
        {QStringLiteral("jsr"), QStringLiteral("经手人")},
        {QStringLiteral("xjyhbm"), QStringLiteral("账户编码")},
        {QStringLiteral("zy"), QStringLiteral("摘要")},
        {QStringLiteral("zdr"), QStringLiteral("制单人")},
        {QStringLiteral("djgs"), QStringLiteral("打印格式")},
        {QStringLiteral("kh"), QStringLiteral("会员卡号")},
        {QStringLiteral("spbm"), QStringLiteral("商品编码")},
        {QStringLiteral("ph"), QStringLiteral("批号")},
        {QStringLiteral("bz"), QStringLiteral("备注")},
        {QStringLiteral("bm"), QStringLiteral("项目编码")},
    };
    // A column without a label is named by its own column name.
    return labels.value(column, column);
}

// A text of `table`.`column` refused, with the column's label (looked up only then).
std::optional<QString> columnTextRefusal(const QString &text, const QString &table,
                                         const QString &column)
{
    // An empty text is accepted without looking up the width.
    if (text.isEmpty())
        return std::nullopt;
    const int width = widthOf(table, column);
    // Repeats textRefusal's test so that the label is looked up only for a text that is refused.
    if (db::isStorableText(text) && !(width > 0 && text.size() > width && text.toUcs4().size() > width))
        return std::nullopt;
    return textRefusal(text, width, textLabel(column));
}

Field headerField(const QString &column)
{
    static const QHash<QString, Field> fields{
        {QStringLiteral("dwbm"), Field::Partner},   {QStringLiteral("ckbm"), Field::Warehouse},
        {QStringLiteral("ckbm2"), Field::SecondWarehouse},
        {QStringLiteral("bmbm"), Field::Department}, {QStringLiteral("jsr"), Field::Handler},
        {QStringLiteral("xjyhbm"), Field::Account}, {QStringLiteral("zy"), Field::Summary},
    };
    // A column not listed reports Field::None.
    return fields.value(column, Field::None);
}

// Row locks that keep a master row found from being deleted (or its code changed) by
// another workstation before the saving transaction ends. SQLite's write lock already
// keeps every other writer out.
QString keepFound(const db::Connection &conn)
{
    // On other backends the suffix is empty.
    return conn.backend() == db::Backend::Postgres ? QStringLiteral(" FOR KEY SHARE")
                                                   : QString();
}

// The rows of each lookup, in order: inside a write transaction (a save's checks behind its
// id lock) all of them in one round trip to a server, else one kept statement each.
std::vector<std::vector<QVariantList>> lookUp(db::Connection &conn,
                                              const std::vector<db::PipelinedStatement> &lookups)
{
    if (lookups.empty())
        return {};
    // runTogether returns the rows in the order of the statements, which the callers' pairing by
    // index relies on.
    if (conn.inTransaction())
        return conn.runTogether(lookups);
    std::vector<std::vector<QVariantList>> rows;
    for (const db::PipelinedStatement &l : lookups) {
        std::vector<QVariantList> found;
        db::KeptRows q = conn.rows(l.sql, l.params);
        // Only the first column of each row is kept, which is all the code lookups select.
        while (q.next())
            found.push_back({q.value(0)});
        rows.push_back(std::move(found));
    }
    return rows;
}

struct CodeMaster
{
    const char *column;  // header column
    const char *table;
    const char *key;
    const char *label;
    Field field;
};

} // namespace

// A NaN or infinity gets NotANumberMessage before the range is tested.
std::optional<QString> numberRefusal(double v, bool quantityColumn, const QString &label)
{
    if (!std::isfinite(v))
        return NotANumberMessage;
    if (!(quantityColumn ? core::fitsQuantity(v) : core::fitsAmount(v)))
        return rangeMessage(label);
    return std::nullopt;
}

QString codeAsStored(const QString &code)
{
    // Only trailing whitespace is dropped; leading spaces stay, so " A1 " becomes " A1".
    int end = int(code.size());
    while (end > 0 && code.at(end - 1).isSpace())
        --end;
    return code.left(end);
}

// Compares after trimming the trailing whitespace and folds only ASCII A to Z, so "ab1 " matches
// "AB1", while other letters must match exactly.
bool sameCode(const QString &a, const QString &b)
{
    const QString x = codeAsStored(a);
    const QString y = codeAsStored(b);
    if (x.size() != y.size())
        return false;
    for (int i = 0; i < x.size(); ++i) {
        char16_t c = x.at(i).unicode();
        char16_t d = y.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (d >= u'A' && d <= u'Z')
            d = char16_t(d - u'A' + u'a');
        if (c != d)
            return false;
    }
    return true;
}

void storeCodesAsMastersDo(Document &doc)
{
    DocumentHeader &h = doc.header;
    for (QString *code : {&h.dwbm, &h.ckbm, &h.bmbm, &h.jsr, &h.xjyhbm})
        *code = codeAsStored(*code);
    // ckbm2 is trimmed only when extra holds it with a non-null value, so a document without it
    // gains no key.
    if (h.extra.contains(QStringLiteral("ckbm2")) && !h.extra.value(QStringLiteral("ckbm2")).isNull())
        h.extra.insert(QStringLiteral("ckbm2"),
                       codeAsStored(h.extra.value(QStringLiteral("ckbm2")).toString()));
    for (DocumentLine &line : doc.lines) {
        // Blank lines keep their spelling untouched.
        if (!line.isBlank())
            line.spbm = codeAsStored(line.spbm);
    }
}

std::optional<CheckFailure> checkHeaderNumbers(const DocumentHeader &header, bool headerOnly)
{
    // sfje is checked on every document; je only on a header-only document, since otherwise the
    // lines are checked and the totals by checkTotals.
    if (auto m = numberRefusal(header.sfje, false, QStringLiteral("付款金额")))
        return CheckFailure{*m, Field::Amount, -1};
    // A document without lines keeps the amount entered in its header.
    if (headerOnly) {
        if (auto m = numberRefusal(header.je, false, QStringLiteral("金额")))
            return CheckFailure{*m, Field::Amount, -1};
    }
    return std::nullopt;
}

std::optional<CheckFailure> checkLineNumbers(const DocumentLine &line, int index,
                                             NumberScope scope)
{
    // The label is written only for a number refused.
    const auto refusal = [&](const NumberMember &n) -> std::optional<QString> {
        // The range test is repeated here, so the label's QString is built only for a refused
        // number.
        const double v = line.*(n.member);
        if (std::isfinite(v) && (n.quantityColumn ? core::fitsQuantity(v) : core::fitsAmount(v)))
            return std::nullopt;
        return numberRefusal(v, n.quantityColumn, QString::fromUtf8(n.label));
    };
    // The first refused column stops the check, with entered numbers before derived ones.
    for (const NumberMember &n : EnteredLineNumbers) {
        if (auto m = refusal(n))
            return lineFailure(*m, index);
    }
    if (scope == NumberScope::All) {
        for (const NumberMember &n : DerivedLineNumbers) {
            if (auto m = refusal(n))
                return lineFailure(*m, index);
        }
    }
    return std::nullopt;
}

std::optional<CheckFailure> checkTotals(const DocumentHeader &header)
{
    // Both the total and the open balance are checked, and a refusal is reported against the lines
    // with index -1.
    for (double v : {header.je, header.ye}) {
        if (auto m = numberRefusal(v, false, QStringLiteral("合计金额")))
            return CheckFailure{*m, Field::Lines, -1};
    }
    return std::nullopt;
}

std::optional<CheckFailure> checkHeaderTexts(const DocumentHeader &h)
{
    // The header's texts take their widths from the prindx table.
    const QString table = QStringLiteral("prindx");
    QVector<std::pair<QString, QString>> texts{
        {QStringLiteral("dwbm"), h.dwbm}, {QStringLiteral("ckbm"), h.ckbm},
        {QStringLiteral("bmbm"), h.bmbm}, {QStringLiteral("jsr"), h.jsr},
        {QStringLiteral("xjyhbm"), h.xjyhbm}, {QStringLiteral("zy"), h.zy},
        {QStringLiteral("zdr"), h.zdr}, {QStringLiteral("djgs"), h.djgs},
        {QStringLiteral("djbh"), h.djbh}};
    for (auto it = h.extra.constBegin(); it != h.extra.constEnd(); ++it) {
        // String values in extra are checked by their own column; values of other types are
        // skipped.
        if (it.value().typeId() == QMetaType::QString)
            texts.append({it.key(), it.value().toString()});
    }
    // The first refused text is returned, in the order of the list and then of extra.
    for (const auto &[column, value] : texts) {
        if (auto m = columnTextRefusal(value, table, column))
            return CheckFailure{*m, headerField(column), -1};
    }
    return std::nullopt;
}

std::optional<CheckFailure> checkLineTexts(const DocumentLine &line, int index,
                                           const QString &lineTable)
{
    QVector<std::pair<QString, QString>> texts{{QStringLiteral("spbm"), line.spbm},
                                               {QStringLiteral("ph"), line.ph},
                                               {QStringLiteral("bz"), line.bz}};
    for (auto it = line.extra.constBegin(); it != line.extra.constEnd(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            texts.append({it.key(), it.value().toString()});
    }
    for (const auto &[column, value] : texts) {
        // Line texts take their widths from the policy's own line table.
        if (auto m = columnTextRefusal(value, lineTable, column))
            return lineFailure(*m, index);
    }
    return std::nullopt;
}

namespace {

// One code of the header to look up in its master.
struct HeaderCode
{
    const CodeMaster *master;
    QString column;
    QString *typed;  // the header's own field, or null for a code kept in `extra`
    QString code;
};

// The header's codes and their lookups, in the same order.
void headerCodes(const db::Connection &conn, DocumentHeader &h, const QString &second,
                 std::vector<HeaderCode> *codes, std::vector<db::PipelinedStatement> *lookups)
{
    // When the policy names xjyhbm as the second master, ckbm2 is looked up among the accounts and
    // not among the warehouses.
    const bool secondIsAccount = second == QLatin1String("xjyhbm");
    static const CodeMaster accountSecond = {"ckbm2", "xjyhbm", "bm", "账户编码",
                                             Field::SecondWarehouse};
    static const CodeMaster masters[] = {
        {"dwbm", "wldwbm", "dwbm", "单位编码", Field::Partner},
        {"ckbm", "ckbm", "ckbm", "仓库编码", Field::Warehouse},
        {"ckbm2", "ckbm", "ckbm", "仓库编码", Field::SecondWarehouse},
        {"bmbm", "bmbm", "bmbm", "部门编码", Field::Department},
        {"jsr", "ygbm", "YGBM", "经手人编码", Field::Handler},
        {"xjyhbm", "xjyhbm", "bm", "账户编码", Field::Account},
        {"kh", "hyk", "kh", "会员卡号", Field::None},
    };
    // The masters' order fixes the order of codes and lookups, and both are pushed together, so
    // index i of one matches index i of the other.
    for (const CodeMaster &listed : masters) {
        const CodeMaster &m = (secondIsAccount && qstrcmp(listed.column, "ckbm2") == 0)
            ? accountSecond
            : listed;
        const QString column = QString::fromLatin1(m.column);
        QString *typed = nullptr;
        QString fromExtra;
        // Five columns are the header's own fields; ckbm2 is skipped when no second master is
        // named, and the rest (kh, ckbm2) are read from extra and trimmed.
        if (column == QLatin1String("dwbm")) typed = &h.dwbm;
        else if (column == QLatin1String("ckbm")) typed = &h.ckbm;
        else if (column == QLatin1String("bmbm")) typed = &h.bmbm;
        else if (column == QLatin1String("jsr")) typed = &h.jsr;
        else if (column == QLatin1String("xjyhbm")) typed = &h.xjyhbm;
        else if (column == QLatin1String("ckbm2") && second.isEmpty()) continue;
        else fromExtra = codeAsStored(h.extra.value(column).toString());
        const QString code = typed ? *typed : fromExtra;
        // An empty code gets no lookup and is not checked, so a header without a partner passes
        // here.
        if (code.isEmpty())
            continue;
        // Null when only the statements are wanted (codeLookups); the lookups are pushed either
        // way.
        if (codes)
            codes->push_back({&m, column, typed, code});
        // Table and column names are our own; the code is bound.
        lookups->push_back({QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?")
                                    .arg(QLatin1String(m.key), QLatin1String(m.table))
                                + keepFound(conn),
                            {code},
                            true});
    }
}

// The goods codes of the lines, each once (compared without case), and their lookups.
void goodsCodes(const db::Connection &conn, const QVector<DocumentLine> &lines,
                QHash<QString, QString> *stored, std::vector<db::PipelinedStatement> *lookups)
{
    QStringList codes;
    QHash<QString, QString> seen;  // folded code -> the goods row's spelling
    QHash<QString, QString> &folded = stored ? *stored : seen;
    for (const DocumentLine &line : lines) {
        if (line.isBlank() || line.spbm.isEmpty())
            continue;
        // Codes are deduplicated by their folded key, and only the first spelling of each folded
        // code is sent to the query.
        const QString key = db::foldedKey(line.spbm);
        if (!folded.contains(key)) {
            // With a map from the caller, the empty value is a placeholder that checkGoodsCodes
            // fills with the row's spelling when the row is found.
            folded.insert(key, QString());
            codes << line.spbm;
        }
    }
    // For example, 450 distinct codes give three statements of 200, 200 and 50 parameters.
    constexpr int Chunk = 200;
    for (int from = 0; from < codes.size(); from += Chunk) {
        const QStringList part = codes.mid(from, Chunk);
        QVariantList params;
        QStringList marks;
        for (const QString &c : part) {
            params << c;
            marks << QStringLiteral("?");
        }
        lookups->push_back({QStringLiteral("SELECT spbm FROM spbm WHERE spbm IN (%1)")
                                    .arg(marks.join(QLatin1Char(',')))
                                + keepFound(conn),
                            params, true});
    }
}

} // namespace

std::vector<db::PipelinedStatement> codeLookups(const db::Connection &conn,
                                                const DocumentHeader &header,
                                                const DocumentPolicy &policy,
                                                const QVector<DocumentLine> &lines)
{
    return codeLookups(conn, header, policy.secondCodeMaster(), lines);
}

std::vector<db::PipelinedStatement> codeLookups(const db::Connection &conn,
                                                const DocumentHeader &header,
                                                const QString &secondCodeMaster,
                                                const QVector<DocumentLine> &lines)
{
    std::vector<db::PipelinedStatement> lookups;
    // headerCodes takes a writable header; the copy leaves the caller's header untouched.
    DocumentHeader h = header;
    headerCodes(conn, h, secondCodeMaster, nullptr, &lookups);
    goodsCodes(conn, lines, nullptr, &lookups);
    return lookups;
}

std::optional<CheckFailure> checkHeaderCodes(db::Connection &conn, DocumentHeader &h,
                                             const DocumentPolicy &policy)
{
    return checkHeaderCodes(conn, h, policy.secondCodeMaster());
}

std::optional<CheckFailure> checkHeaderCodes(db::Connection &conn, DocumentHeader &h,
                                             const QString &second)
{
    std::vector<HeaderCode> codes;
    std::vector<db::PipelinedStatement> lookups;
    headerCodes(conn, h, second, &codes, &lookups);
    // found lines up with codes only because headerCodes pushed both in step.
    const std::vector<std::vector<QVariantList>> found = lookUp(conn, lookups);
    for (size_t i = 0; i < codes.size(); ++i) {
        const HeaderCode &f = codes[i];
        // No row, or a null key, means the code is unknown, and the first such code refuses the
        // document.
        if (found[i].empty() || found[i].front().value(0).isNull())
            return CheckFailure{unknownCodeMessage(QString::fromUtf8(f.master->label), f.code),
                                f.master->field, -1};
        // The header takes the master row's own spelling of the key in place of the typed code.
        const QString stored = found[i].front().value(0).toString();
        if (f.typed)
            *f.typed = stored;
        else
            h.extra.insert(f.column, stored);
    }
    return std::nullopt;
}

std::optional<CheckFailure> checkGoodsCodes(db::Connection &conn, QVector<DocumentLine> &lines)
{
    QHash<QString, QString> stored;  // folded code -> the goods row's spelling
    std::vector<db::PipelinedStatement> lookups;
    goodsCodes(conn, lines, &stored, &lookups);
    // The rows of every chunk go into one map keyed by the folded spelling, so a code no row
    // returned keeps its empty placeholder.
    for (const std::vector<QVariantList> &rows : lookUp(conn, lookups)) {
        for (const QVariantList &row : rows) {
            const QString spbm = row.value(0).toString();
            stored.insert(db::foldedKey(spbm), spbm);
        }
    }
    for (int i = 0; i < lines.size(); ++i) {
        DocumentLine &line = lines[i];
        if (line.isBlank() || line.spbm.isEmpty())
            continue;
        const QString spelling = stored.value(db::foldedKey(line.spbm));
        // An empty spelling means no goods row was found for the folded code.
        if (spelling.isEmpty())
            return lineFailure(unknownGoodsMessage(line.spbm), i);
        // Each line takes the goods row's spelling, even when the line typed it differently.
        line.spbm = spelling;
    }
    return std::nullopt;
}

std::optional<CheckFailure> checkItemCode(db::Connection &conn, DocumentLine &line, int index,
                                          const DocumentPolicy &policy)
{
    const QString master = policy.itemCodeMaster();
    const QString item = QStringLiteral("bm");
    const QString code = codeAsStored(line.extra.value(item).toString());
    // No check runs when the policy has no item master, on a blank line, or when the trimmed bm is
    // empty.
    if (master.isEmpty() || line.isBlank() || code.isEmpty())
        return std::nullopt;
    // Only "fybm" selects the expense items; any other non-empty master looks up sybm.
    const bool expense = master == QLatin1String("fybm");
    // Table and column names are our own; the code is bound.
    const QVariant found = conn.scalar(
        (expense ? QStringLiteral("SELECT fybm FROM fybm WHERE fybm = ?")
                 : QStringLiteral("SELECT sybm FROM sybm WHERE sybm = ?"))
            + keepFound(conn),
        {code});
    if (found.isNull())
        return lineFailure(unknownCodeMessage(expense ? QStringLiteral("费用项目编码")
                                                      : QStringLiteral("收入项目编码"),
                                              code),
                           index);
    // The line's bm is replaced by the master row's spelling.
    line.extra.insert(item, found.toString());
    return std::nullopt;
}

std::optional<CheckFailure> checkItemCodes(db::Connection &conn, QVector<DocumentLine> &lines,
                                           const DocumentPolicy &policy)
{
    // Each line is looked up in its own query, and the first unknown item stops the check.
    for (int i = 0; i < lines.size(); ++i) {
        if (auto f = checkItemCode(conn, lines[i], i, policy))
            return f;
    }
    return std::nullopt;
}

QString rangeMessage(const QString &label)
{
    // The two trailing spaces belong to the message text, as in the other messages below.
    return QStringLiteral("%1超出可以保存的范围。  ").arg(label);
}

QString unknownCodeMessage(const QString &label, const QString &code)
{
    return QStringLiteral("%1“%2”不存在。  ").arg(label, code);
}

QString unknownGoodsMessage(const QString &spbm)
{
    return QStringLiteral("%1商品编码不存在。  ").arg(spbm);
}

} // namespace documents
