#pragma once

#include <QString>

#include <vector>

namespace app {

// What a button of the navigation panel or of a launcher does.
enum class NavKind {
    Menu,          // fires the command `key` through RunMenuItemIfAllowed
    Launcher,      // opens the launcher captioned `key`
    PurchaseOrder, // a new purchase order after the silent rights test "采购订单"
    SalesOrder,    // a new sales order after the silent rights test "销售订单"
    ReportCentre,  // ShowReportCenter
    DbUpgrade,     // ShowDBUpgrade, with no enabled test
    Quit,          // closes the main window (which asks first)
    Page,          // shows page `key` (1 to 7)
    Calculator,
    Inquiry,       // the feedback and purchase inquiry window
    Notepad,
};

struct NavTarget
{
    NavKind kind;
    QString key;
};

struct NavButton
{
    QString caption;
    NavTarget target;
    QString glyph;   // picture name (artwork glyph)
    int row = 0;     // place in a flow diagram
    int column = 0;
};

struct NavArrow
{
    int from; // indexes into NavPage::flow
    int to;
};

// One page of the panel. Pages with a flow diagram show it above a strip of bitmap
// buttons; the others show their bitmap buttons in a framed panel.
struct NavPage
{
    QString title;
    std::vector<NavButton> flow;
    std::vector<NavArrow> arrows;
    std::vector<NavButton> buttons;
};

// The seven pages in order (采购管理 ... 系统设置).
const std::vector<NavPage> &navigationPages();
// The eight buttons of the top bar.
const std::vector<NavButton> &topBarButtons();

// The command the stock-status buttons fire: the tool-bar item 库存状况.
inline const QString StockStatusCommand = QStringLiteral("查询统计/工具栏/库存状况");

} // namespace app
