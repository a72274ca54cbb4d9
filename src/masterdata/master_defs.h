#pragma once

#include "masterdata/sql_text.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace masterdata {

// What a box of a flat master editor edits.
enum class FieldKind { Text, Date, Flag };

struct FieldDef
{
    QString column;
    QString label;
    FieldKind kind = FieldKind::Text;
};

// One flat-coded master: its table, code rule, list, editor and picker. The windows of
// every member are the same classes configured by one of these.
struct FlatMasterDef
{
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString codePrefix;     // GetNextCode prefix and digits
    int codeDigits = 3;

    QString listCaption;
    QString listSql;
    QList<QPair<QString, QString>> listColumns;  // field, caption; in grid order

    QString editorCaption;
    QList<FieldDef> fields;  // editor boxes in Enter order; code first, name second
    QString nameMissing;     // message when the name is empty
    bool focusCodeAtOpening = false;
    bool focusCodeAfterAdd = false;

    QString pickerCaption;  // '' when the member has no picker of its own here
    QString pickerSql;      // code and name, in that order
    int pickerCodeWidth = 10;
    int pickerNameWidth = 60;

    // Editable columns in field order (code first).
    QStringList columns() const;
};

const FlatMasterDef &warehouseMaster();   // ckbm
const FlatMasterDef &employeeMaster();    // ygbm
const FlatMasterDef &accountMaster();     // xjyhbm
const FlatMasterDef &expenseItemMaster(); // fybm
const FlatMasterDef &incomeItemMaster();  // sybm

// The employee list after its query dialog: code and name, each "contains".
BoundStatement employeeQuery(const QString &code, const QString &name);

// One tree-coded master: codes of two-character segments under one another.
struct TreeMasterDef
{
    QString table;       // also the code column
    QString nameColumn;

    QString listCaption;
    QString editorCaption;
    QString codeLabel;
    QString nameLabel;
    QString pickerCaption;
};

const TreeMasterDef &regionMaster();      // dqbm
const TreeMasterDef &departmentMaster();  // bmbm
const TreeMasterDef &categoryMaster();    // flbm

// Width of a text column of the account-set schema (0 when unknown).
int columnWidth(const QString &table, const QString &column);

} // namespace masterdata
