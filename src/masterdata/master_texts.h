/*
 * Holds the messages the master-data windows show, as inline constants shared by every unit that
 * includes this header. They are grouped for tree-coded masters, flat-coded masters and member
 * cards.
 */
#pragma once

#include "core/message_boxes.h"

#include <QString>

// The messages of the master-data windows, trailing blanks included.
namespace masterdata::texts {

inline const QString ConfirmDelete = QStringLiteral("确认要删除？   ");
inline const QString InUse = QStringLiteral("已使用不能删除。   ");

// Tree-coded masters.
inline const QString SummaryCode = QStringLiteral(" 不能删除汇总编码。");
inline const QString TooManyLevels = QStringLiteral("代码最多5级。");
inline const QString SegmentLength = QStringLiteral("每级编码长度为2位");
inline const QString TreeNameMissing = QStringLiteral("请输入名称    ");
inline const QString TreeCodeTaken = QStringLiteral("编码已经被使用   ");
// The save question is reused from core rather than given its own text.
inline const QString SaveChanges = core::SaveChangesQuestion;

// Flat-coded masters.
inline const QString CodeMissing = QStringLiteral("请输入编码。   ");
inline const QString CodeTaken = QStringLiteral("编码重复,请重新输入。  ");
// This is the same text that simpleMember writes into nameMissing.
inline const QString NameMissing = QStringLiteral("请输入名称。   ");
// MemberCardStore::check uses this one for an empty holder name.
inline const QString PersonNameMissing = QStringLiteral("请输入姓名。   ");

// Member cards.
inline const QString CardNumberMissing = QStringLiteral("请输入卡号。   ");
inline const QString IdNumberMissing = QStringLiteral("请输入证件号码。   ");
inline const QString IssueDateMissing = QStringLiteral("请输入发卡日期。   ");
inline const QString ValidDateMissing = QStringLiteral("请输入有效日期。   ");
// It is returned by the card-number duplicate count in MemberCardStore::check.
inline const QString CardNumberTaken = QStringLiteral("卡号重复,请重新输入。  ");

} // namespace masterdata::texts
