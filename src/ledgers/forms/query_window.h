#pragma once

#include "ledgers/forms/code_name_filter_dialog.h"
#include "ledgers/period.h"
#include "masterdata/goods_filter.h"
#include "ui/data_grid.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace db {
class Connection;
}
namespace ui {
class Tprintform;
class Txzrq;
}

namespace ledgers::forms {

class CodeChooser;
class StatisticsRows;

// One column the window shows: its field, caption, number pattern and footer cell.
struct QueryColumn
{
    QString field;
    QString caption;
    QString format = {};
    ui::DataGrid::Footer footer = ui::DataGrid::Footer::None;
    QString footerText = {};
};

// The opening balance a ledger shows above its rows, as its print carries it in the first
// line of the body: the words that name it (in 摘要, or the first column shown when 摘要 is
// not) and the values of the running columns at the period start.
struct OpeningLine
{
    QString text;
    QList<QPair<QString, QVariant>> values;
};

// Which period dialog the 期间 button shows.
enum class PeriodDialogKind { None, Base, Txzrq1, Txzrq2, Txzrq3, Txzrq4, Txzrq5, Txzrq6 };
// Which filter dialog the 过滤 button shows: the code and name filter (Tbmcxtj, applied
// to codeField/nameField), or the goods filter (Tspbmgl) of the goods lists.
enum class FilterDialogKind { None, CodeName, Goods };

// Where the period of a showing comes from.
enum class PeriodSource {
    None,            // the window has no period
    // Param1 and Param2, read as dates (unreadable: the clock's today - 30 and today):
    // ledgers and the windows other windows open for a period
    Parameters,
    // the last 30 days of the clock at every showing, unless an opener marked the period
    // it hands over (SharedState::PeriodHandOff); 期间 then chooses another
    FirstShowDefault,
};

// What a query window is: the frame shows what the configuration names and nothing else.
struct QueryConfig
{
    enum class Kind {
        List,    // search box, pop-up menu, status hint, choosers and options
        Ledger,  // header labels, 不显示红冲, red rows
    };
    Kind kind = Kind::List;
    QString title;                  // the caption; followed by the period when periodCaption
    bool periodCaption = false;     // "<title> 期间<start>至<end>"
    PeriodSource period = PeriodSource::None;
    QString printKey;               // PrintFormKey of 打印预览
    int layout = 0;                 // the lpz layout of 配置 (0: no 配置 button)
    bool viewDocument = false;      // 查看单据 (also Enter and double click on a row)
    bool goodsDetail = false;       // 商品详情 on goodsField
    bool partnerDetail = false;     // 单位详情 on partnerField
    PeriodDialogKind periodDialog = PeriodDialogKind::None;  // 期间
    FilterDialogKind filterDialog = FilterDialogKind::None;  // 过滤
    bool partnerChooser = false;    // 全部单位 chooser (list windows)
    QString goodsField = QStringLiteral("spbm");
    QString partnerField = QStringLiteral("dwbm");
    QString codeField = QStringLiteral("bm");   // what 过滤 and the goods filter match
    QString nameField = QStringLiteral("mc");
    // The shown columns in their order; any other field of the rows stays hidden.
    QList<QueryColumn> columns;
};

// The one frame of the ledger, query and statistics windows: a read-only grid over rows
// the window computes (values, with running balances where it keeps them), the buttons
// the configuration names, the client filters as predicates over the rows, the print
// hand-off and the period of the caption. A window derives from it, fills its rows in
// loadRows() and adds only what is its own.
//
// Shown: the period is taken (PeriodSource), 不显示红冲 is unticked, the partner chooser
// reset, loadRows() runs, the first row is current and the grid has the focus. 期间 runs
// it all again on the chosen period.
//
// A read that fails shows the database's error over a window that shows nothing of the
// rows before nor of the part of the new answer read so far: no rows, no footer sums, no
// header lines (a ledger's opening) on the screen or on its print, and no running balance
// worked out again over what the window still holds; the next read that succeeds shows
// them all again.
//
// The list holds one client filter at a time, as its screen shows it: the window's own
// display filter (a zero box, radio buttons, a combo: setWindowFilter) or the filter 过滤
// returned. 过滤 replaces the display filter; the window setting its display filter again
// (its box or combo changed) replaces 过滤's; every run (a showing, 期间, reload()) forgets
// 过滤's filter and puts the display filter back.
class QueryWindow : public QDialog
{
    Q_OBJECT

public:
    QueryWindow(db::Connection &conn, QueryConfig config, QWidget *parent = nullptr);
    ~QueryWindow() override;

    const QueryConfig &config() const { return m_config; }
    ui::DataGrid *grid() const { return m_grid; }
    QLineEdit *searchBox() const { return m_search; }
    QToolButton *searchButton() const { return m_searchButton; }
    QCheckBox *hideReversedBox() const { return m_hideReversed; }
    CodeChooser *partnerChooser() const { return m_partner; }
    QLabel *statusHint() const { return m_hint; }
    // A button of the bar by its caption (nullptr when the window has none).
    QPushButton *button(const QString &caption) const;

    QDate periodStart() const { return m_start; }
    QDate periodEnd() const { return m_end; }
    // The value of the print variable "期间": the caption from its first "期" on (at most
    // 200 characters), or the whole caption when it has no "期".
    QString printPeriod() const;
    // The code and name filter or goods filter of 过滤 (empty: none).
    const CodeNameFilter &codeNameFilter() const { return m_codeName; }

    // The value of `field` in the current row (null when no row is shown).
    QVariant currentValue(const QString &field) const;

    // Leaving the window (Esc, the close box, 退出): a window holding edits not yet
    // written asks "是否保存已做的修改？" first: 是 writes them and leaves when written, 否
    // leaves without, 取消 stays with them.
    void reject() override;

    // The clock of the default periods (today); tests set their own, nullptr restores
    // the computer's.
    static void setClock(Clock today);
    static QDate today();

public Q_SLOTS:
    void viewDocument();
    void showGoodsDetail();
    void showPartnerDetail();
    void choosePeriod();
    void chooseFilter();
    void configureColumns();
    void printPreview();
    // Reads the rows again with the period and parameters held now (the second half of a
    // showing).
    void reload();

protected:
    db::Connection &conn() const { return m_conn; }

    // The window's rows for the period held now: hand them to setRows().
    virtual void loadRows() = 0;
    // A ledger's running columns over the rows that pass the filters now (after
    // 不显示红冲 changes), from the opening it keeps; passingRows() gives them in order.
    virtual void recompute() {}
    // Takes the parameters of a showing; the frame's default takes the period.
    virtual void takeParameters();
    // Takes the accepted period dialog's results; the default: Param1 := Result1,
    // Param2 := Result2 and the period from them.
    virtual void takePeriodResults(const ui::Txzrq &dialog);
    // The report variables after PrintFormKey; the default: "期间" when the caption
    // carries the period.
    virtual QList<QPair<QString, QString>> printVariables() const;
    // The opening line of a ledger's print; the default: none (empty text).
    virtual OpeningLine openingLine() const { return {}; }
    // The PrintFormKey of 打印预览; the default: the configured one.
    virtual QString printKey() const { return m_config.printKey; }
    // Enter and double click on a row; the default: 查看单据 when the window has it.
    virtual void activateRow();
    // A window that edits its rows: whether it holds edits not yet written (an edit still
    // being typed taken first); the default: none.
    virtual bool takeUnsavedEdits() { return false; }
    // Writes the edits and closes the window once they are written (it stays open, telling
    // why, when they are not).
    virtual void saveEditsAndClose() {}
    // The partner chooser changed; the default shows only that partner's rows.
    virtual void partnerChanged();

    // Hands the print dialog what it prints: the grid as shown (its columns, order,
    // type names and sums) after the opening line, and the caption as the name a print to
    // a file proposes.
    void preparePrint(ui::Tprintform &print) const;

    // What the frame shows modally; tests replace them.
    virtual void runPrint();
    // Shows the period dialog; true when it was accepted.
    virtual bool runPeriodDialog(ui::Txzrq &dialog);
    virtual bool runCodeNameFilter(CodeNameFilter &filter);
    virtual bool runGoodsFilter(masterdata::GoodsFilter &filter);
    // Which dialog 过滤 shows now; the default: the configured one.
    virtual FilterDialogKind filterDialogKind() const { return m_config.filterDialog; }

    // Shows `rows` (values by `fields`), the first row current.
    void setRows(const QStringList &fields, std::vector<ui::GridModel::Row> rows);
    // Shows rows the window keeps (see ui::GridModel::setRows), the first row current.
    void setRows(const QStringList &fields, std::unique_ptr<ui::GridRows> rows);
    // Shows the rows of a statistics table, the first row current.
    void setRows(std::unique_ptr<StatisticsRows> rows);
    // Sets the period and, when configured, the caption.
    void setPeriod(const QDate &start, const QDate &end);
    // A header line of a ledger ("商品名称：…", "期初余额：…"), in order.
    QLabel *addHeaderLabel(const QString &text = {});
    // A button of the window's own, placed before the frame's.
    QPushButton *addButton(const QString &caption, std::function<void()> action);
    // The row above the grid, for a window's own choosers and option boxes.
    QHBoxLayout *topBar() const { return m_top; }
    // The window's display filter (radio buttons, a zero box and the like), applied with
    // 不显示红冲 and the partner chooser; it takes the place of 过滤's filter. Empty: none.
    void setWindowFilter(std::function<bool(const ui::GridModel &model, int row)> filter);
    // Applies every client filter again (after the window changed what its own reads).
    void applyFilters();
    bool hidesReversed() const;
    // The source rows that pass the client filters, in the order of the rows.
    std::vector<int> passingRows() const;
    // Goes to the first shown row and gives the grid the focus.
    void goFirst();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // Column widths, the configured columns in their order and the client filters over
    // the rows just handed to the grid.
    void arrangeColumns(const QStringList &fields);
    void searchAllText(const QString &text);
    void reversedToggled();
    std::unique_ptr<ui::Txzrq> makePeriodDialog() const;
    bool passes(int row) const;

    db::Connection &m_conn;
    QueryConfig m_config;
    QDate m_start;
    QDate m_end;
    CodeNameFilter m_codeName;
    masterdata::GoodsFilter m_goods;
    std::function<bool(const ui::GridModel &, int)> m_windowFilter;
    // 过滤 took the place of the display filter until the window sets it again or a run.
    bool m_displayReplaced = false;
    bool m_showing = false;
    // The last read failed: what the window holds is no current answer.
    bool m_unread = false;

    ui::DataGrid *m_grid = nullptr;
    QHBoxLayout *m_top = nullptr;
    QWidget *m_headerLine = nullptr;
    QHBoxLayout *m_header = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    int m_ownButtons = 0;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchButton = nullptr;
    QCheckBox *m_hideReversed = nullptr;
    CodeChooser *m_partner = nullptr;
    QLabel *m_hint = nullptr;
    QList<QPushButton *> m_buttonList;
};

} // namespace ledgers::forms
