#pragma once

#include "masterdata/forms/code_name_picker.h"

// The pickers of the expense and income items that item lines of documents take their
// codes from: the shared code/name picker over each item list; 新增 opens the item list.
namespace masterdata::forms {

class Tfybmcx : public CodeNamePicker
{
    Q_OBJECT
public:
    explicit Tfybmcx(db::Connection &conn, QWidget *parent = nullptr);
};

class Tsybmcx : public CodeNamePicker
{
    Q_OBJECT
public:
    explicit Tsybmcx(db::Connection &conn, QWidget *parent = nullptr);
};

} // namespace masterdata::forms
