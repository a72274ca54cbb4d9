/*
 * Supplies the static definitions that configure the generic flat-coded and tree-coded master
 * windows: table, code rule, list query and columns, editor fields, messages and picker query.
 * Each accessor builds its definition once in a function-local static and returns a reference, so
 * every caller shares one instance for the program's lifetime. Four of the five flat masters start
 * from simpleMember's code, name and note layout and then set captions, focus flags and picker
 * widths; the employee master is written out in full. columnWidth reads a column's width from the
 * account-set schema.
 */
#include "masterdata/master_defs.h"

#include "db/schema.h"

namespace masterdata {

namespace {

// The column name is Latin-1 while the label is UTF-8, because labels carry Chinese text.
FieldDef text(const char *column, const char *label)
{
    return {QString::fromLatin1(column), QString::fromUtf8(label), FieldKind::Text};
}

// Produces a three-field master (code, name, note "bz") with three-digit codes, a list ordered by
// code and a picker selecting code then name, the order pickerSql requires. For example, the
// warehouse master gets "select * from ckbm order by ckbm" and "select ckbm,ckmc from ckbm order
// by ckbm".
FlatMasterDef simpleMember(const char *table, const char *code, const char *name,
                           const char *prefix, const char *codeCaption,
                           const char *nameCaption)
{
    FlatMasterDef d;
    d.table = QString::fromLatin1(table);
    d.codeColumn = QString::fromLatin1(code);
    d.nameColumn = QString::fromLatin1(name);
    d.codePrefix = QString::fromLatin1(prefix);
    d.codeDigits = 3;
    d.listSql = QStringLiteral("select * from %1 order by %2").arg(d.table, d.codeColumn);
    d.listColumns = {{d.codeColumn, QString::fromUtf8(codeCaption)},
                     {d.nameColumn, QString::fromUtf8(nameCaption)},
                     {QStringLiteral("bz"), QStringLiteral("备注")}};
    d.fields = {text(code, codeCaption), text(name, nameCaption), text("bz", "备注")};
    d.nameMissing = QStringLiteral("请输入名称。   ");
    // %1 appears twice, and arg fills both occurrences with the code column.
    d.pickerSql = QStringLiteral("select %1,%2 from %3 order by %1")
                      .arg(d.codeColumn, d.nameColumn, d.table);
    return d;
}

} // namespace

QStringList FlatMasterDef::columns() const
{
    QStringList out;
    for (const FieldDef &f : fields)
        out << f.column;
    return out;
}

const FlatMasterDef &warehouseMaster()
{
    // The lambda runs once, on the first call; C++ initialises function-local statics a single
    // time, even under concurrent first calls.
    static const FlatMasterDef d = [] {
        FlatMasterDef d = simpleMember("ckbm", "ckbm", "ckmc", "CK", "仓库编码", "仓库名称");
        d.listCaption = QStringLiteral("仓库资料");
        d.editorCaption = QStringLiteral("仓库资料编辑");
        d.pickerCaption = QStringLiteral("仓库查询");
        d.pickerCodeWidth = 10;
        d.pickerNameWidth = 60;
        return d;
    }();
    return d;
}

const FlatMasterDef &employeeMaster()
{
    static const FlatMasterDef d = [] {
        FlatMasterDef d;
        d.table = QStringLiteral("ygbm");
        d.codeColumn = QStringLiteral("ygbm");
        d.nameColumn = QStringLiteral("ygmc");
        d.codePrefix = QStringLiteral("YG");
        // Employees use four-digit "YG" codes, unlike the three digits simpleMember sets.
        d.codeDigits = 4;
        d.listCaption = QStringLiteral("员工资料");
        // Employees who have left come first.
        d.listSql = QStringLiteral("select * from ygbm order by zz DESC,ygbm");
        d.listColumns = {{QStringLiteral("ygbm"), QStringLiteral("员工编码")},
                         {QStringLiteral("ygmc"), QStringLiteral("员工姓名")},
                         {QStringLiteral("dh"), QStringLiteral("电话")},
                         {QStringLiteral("dz"), QStringLiteral("地址")},
                         {QStringLiteral("csrq"), QStringLiteral("出生日期")},
                         {QStringLiteral("bz"), QStringLiteral("备注")},
                         {QStringLiteral("zz"), QStringLiteral("离职")}};
        d.editorCaption = QStringLiteral("员工资料编辑");
        // This is the Enter order of the editor boxes, which differs from the grid order: birth
        // date follows the name. It is the only master here with a Date and a Flag box.
        d.fields = {text("ygbm", "员工编码"), text("ygmc", "员工姓名"),
                    {QStringLiteral("csrq"), QStringLiteral("出生日期"), FieldKind::Date},
                    text("dh", "电话"), text("dz", "地址"), text("bz", "备注"),
                    {QStringLiteral("zz"), QStringLiteral("离职"), FieldKind::Flag}};
        d.nameMissing = QStringLiteral("请输入姓名。   ");
        d.pickerCaption = QStringLiteral("员工查询");
        // Only employees still in service are offered.
        d.pickerSql = QStringLiteral("select ygbm,ygmc from ygbm where zz=0 order by ygbm");
        // The code column is given the wider share of the picker here, the reverse of the other
        // masters.
        d.pickerCodeWidth = 20;
        d.pickerNameWidth = 10;
        return d;
    }();
    return d;
}

BoundStatement employeeQuery(const QString &code, const QString &name)
{
    // The result keeps the list's ordering, with leavers first, and matches code and name by
    // "contains".
    return containsQuery(QStringLiteral(" select * from ygbm where 1=1 "),
                         {{QStringLiteral("ygbm"), code}, {QStringLiteral("ygmc"), name}},
                         QStringLiteral(" order by zz DESC,ygbm"));
}

const FlatMasterDef &accountMaster()
{
    static const FlatMasterDef d = [] {
        // The account master's code and name columns are bm and mc, not named after the table.
        FlatMasterDef d = simpleMember("xjyhbm", "bm", "mc", "YH", "编码", "名称");
        d.listCaption = QStringLiteral("现金银行");
        d.editorCaption = QStringLiteral("现金银行编码");
        d.focusCodeAtOpening = true;
        d.pickerCaption = QStringLiteral("账户查询");
        d.pickerCodeWidth = 10;
        d.pickerNameWidth = 30;
        return d;
    }();
    return d;
}

const FlatMasterDef &expenseItemMaster()
{
    static const FlatMasterDef d = [] {
        // No picker widths are set, so the defaults of 10 and 60 apply.
        FlatMasterDef d = simpleMember("fybm", "fybm", "fymc", "FY", "费用编码", "费用名称");
        d.listCaption = QStringLiteral("费用项目类别");
        d.editorCaption = QStringLiteral("费用项目编辑");
        d.pickerCaption = QStringLiteral("费用项目查询");
        return d;
    }();
    return d;
}

const FlatMasterDef &incomeItemMaster()
{
    static const FlatMasterDef d = [] {
        FlatMasterDef d = simpleMember("sybm", "sybm", "symc", "SR", "收入编码", "收入名称");
        d.listCaption = QStringLiteral("其他收入类别");
        d.editorCaption = QStringLiteral("收入项目");
        d.pickerCaption = QStringLiteral("收入项目查询");
        // This is the only master here that returns focus to the code box after an add.
        d.focusCodeAfterAdd = true;
        return d;
    }();
    return d;
}

const TreeMasterDef &regionMaster()
{
    // Aggregate initialisation follows the member order: table (also the code column), name
    // column, list caption, editor caption, code label, name label and picker caption.
    static const TreeMasterDef d{QStringLiteral("dqbm"), QStringLiteral("dqmc"),
                                 QStringLiteral("往来单位分类资料"), QStringLiteral("地区编辑"),
                                 QStringLiteral("地区编码"), QStringLiteral("地区名称"),
                                 QStringLiteral("地区查询")};
    return d;
}

const TreeMasterDef &departmentMaster()
{
    static const TreeMasterDef d{QStringLiteral("bmbm"), QStringLiteral("bmmc"),
                                 QStringLiteral("部门资料"), QStringLiteral("部门编辑"),
                                 QStringLiteral("部门编码"), QStringLiteral("部门名称"),
                                 QStringLiteral("部门查询")};
    return d;
}

const TreeMasterDef &categoryMaster()
{
    static const TreeMasterDef d{QStringLiteral("flbm"), QStringLiteral("flmc"),
                                 QStringLiteral("分类资料"), QStringLiteral("分类编辑"),
                                 QStringLiteral("分类编码"), QStringLiteral("分类名称"),
                                 QStringLiteral("分类查询")};
    return d;
}

int columnWidth(const QString &table, const QString &column)
{
    const db::TableDef *t = db::findAccountTable(table);
    if (!t)
        return 0;
    for (const db::ColumnDef &c : t->columns) {
        // Names are matched case-insensitively; the first match wins, and 0 is returned when no
        // column matches.
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.width;
    }
    return 0;
}

} // namespace masterdata
