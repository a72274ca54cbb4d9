// The printing page of the options dialog: receipt printer, drawer, head and foot lines and
// the receipt's columns (layout rows written to the account set on confirmation).
#include "pos/forms/pos_options_dialog.h"

#include "core/prompt_port.h"
#include "db/connection.h"
#include "pos/pos_receipt.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pos {

namespace {

// Column indices of layoutGrid, in the same order as the SELECT in LoadOptions (zdlm, ZDM, zh,
// Width), so q.value(c) lands in column c; ColumnCount is the number of columns the grid is
// created with.
enum LayoutColumn { ColField, ColCaption, ColOrder, ColWidth, ColumnCount };

// A spin box limited to 0..max: the paper width allows up to 200, and the head and foot blank
// lines up to 50.
QSpinBox *numberBox(int max, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(0, max);
    return box;
}

// Returns the cell's trimmed text, or an empty string when the cell has no item; toInt on that
// empty text gives 0 with its ok flag false, which is how checkOptions refuses blank numbers.
QString cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

} // namespace

// Builds three tabs (basic settings, head and foot texts, receipt columns) and fills them once
// through LoadOptions at the end of the constructor.
TFrm_PosPrintDesign::TFrm_PosPrintDesign(PosSettings &settings, db::Connection &conn,
                                         QWidget *parent)
    : TFrm_OptionRoot(settings, parent), m_conn(conn)
{
    tabs = new QTabWidget(this);

    auto *basic = new QWidget(tabs);
    gboxPrinter = new QGroupBox(basic);
    auto *printerForm = new QFormLayout(gboxPrinter);
    // Chosen from lists only: the system's printers and the fixed ports. A typed path would
    // have the till write its receipts into whatever file it names.
    cbPrinters = new QComboBox(gboxPrinter);
    cbPrintPort = new QComboBox(gboxPrinter);
    // The port list is fixed here; LoadOptions selects the stored port without regard to case, and
    // a stored port missing from the list leaves no selection, so StoreOptions then reads an empty
    // port.
    cbPrintPort->addItems(fixedPorts());
    edtmaxWidth = numberBox(200, gboxPrinter);
    edtBeginSpace = numberBox(50, gboxPrinter);
    edtEndSpaceLine = numberBox(50, gboxPrinter);
    printerForm->addRow(QStringLiteral("打印机"), cbPrinters);
    printerForm->addRow(QStringLiteral("打印端口"), cbPrintPort);
    printerForm->addRow(QStringLiteral("打印纸宽"), edtmaxWidth);
    printerForm->addRow(QStringLiteral("抬头空行"), edtBeginSpace);
    printerForm->addRow(QStringLiteral("结尾空行"), edtEndSpaceLine);
    ckPrinterEnabled = new QCheckBox(QStringLiteral("是否打印小票(&P)"), basic);
    // Keeps the printer group's enabled state in step with the box while the cashier clicks;
    // LoadOptions also sets it directly, because setChecked emits toggled only when the checked
    // state actually changes.
    connect(ckPrinterEnabled, &QCheckBox::toggled, gboxPrinter, &QWidget::setEnabled);
    auto *drawer = new QGroupBox(QStringLiteral("钱箱设置"), basic);
    auto *drawerForm = new QFormLayout(drawer);
    ckCashBoxEnabled = new QCheckBox(QStringLiteral("启用钱箱(&E)"), drawer);
    cbKnowPrinters = new QComboBox(drawer);
    drawerForm->addRow(ckCashBoxEnabled);
    drawerForm->addRow(QStringLiteral("打印机类型"), cbKnowPrinters);
    auto *basicLayout = new QVBoxLayout(basic);
    basicLayout->addWidget(ckPrinterEnabled);
    // The till prints its receipts nowhere else: no printer, no receipt.
    auto *printerNeeded = new QLabel(
        QStringLiteral("收银小票只打印到下面选择的打印机；没有选择打印机时不打印小票。"), basic);
    printerNeeded->setWordWrap(true);
    basicLayout->addWidget(printerNeeded);
    basicLayout->addWidget(gboxPrinter);
    basicLayout->addWidget(drawer);
    basicLayout->addStretch();
    tabs->addTab(basic, QStringLiteral("基本设置(&B)"));

    auto *texts = new QWidget(tabs);
    auto *title = new QGroupBox(QStringLiteral("抬头"), texts);
    auto *footer = new QGroupBox(QStringLiteral("结尾"), texts);
    memTitle = new QPlainTextEdit(title);
    memFooter = new QPlainTextEdit(footer);
    (new QVBoxLayout(title))->addWidget(memTitle);
    (new QVBoxLayout(footer))->addWidget(memFooter);
    auto *textsLayout = new QVBoxLayout(texts);
    textsLayout->addWidget(title);
    textsLayout->addWidget(footer);
    tabs->addTab(texts, QStringLiteral("票头票尾(&T)"));

    auto *columns = new QWidget(tabs);
    addColumn = new QPushButton(QStringLiteral("添加列"), columns);
    deleteColumn = new QPushButton(QStringLiteral("删除列"), columns);
    // The grid starts with no rows; LoadOptions and appendLayoutRow insert them.
    layoutGrid = new QTableWidget(0, ColumnCount, columns);
    layoutGrid->setHorizontalHeaderLabels({QStringLiteral("字段列名"), QStringLiteral("字段名称"),
                                           QStringLiteral("编号"), QStringLiteral("宽度")});
    layoutGrid->horizontalHeader()->setStretchLastSection(true);
    layoutGrid->verticalHeader()->hide();
    connect(addColumn, &QPushButton::clicked, this, &TFrm_PosPrintDesign::appendLayoutRow);
    // With no current row, currentRow() is -1 and nothing is removed.
    connect(deleteColumn, &QPushButton::clicked, this, [this] {
        if (layoutGrid->currentRow() >= 0)
            layoutGrid->removeRow(layoutGrid->currentRow());
    });
    auto *toolBar = new QHBoxLayout;
    toolBar->addWidget(addColumn);
    toolBar->addWidget(deleteColumn);
    toolBar->addStretch();
    auto *columnsLayout = new QVBoxLayout(columns);
    columnsLayout->addLayout(toolBar);
    columnsLayout->addWidget(layoutGrid);
    tabs->addTab(columns, QStringLiteral("打印内容(&D)"));

    (new QVBoxLayout(this))->addWidget(tabs);
    // Opens on the basic tab; LoadOptions must come after every widget above exists, since it
    // writes to all of them.
    tabs->setCurrentIndex(0);
    LoadOptions();
}

void TFrm_PosPrintDesign::LoadOptions()
{
    const PosPrintSetting &p = m_settings.print;
    // The printer list is rebuilt from the system queues on every load; a stored printer that is
    // no longer among them matches nothing, so findText gives -1 and the box shows no selection.
    cbPrinters->clear();
    cbPrinters->addItems(printerQueues());
    cbPrinters->setCurrentIndex(cbPrinters->findText(p.Printer));
    // The head and foot texts are shown one line per row; StoreOptions splits them on newlines
    // again and joins them with joinCommaText.
    memTitle->setPlainText(p.titleLines().join(QLatin1Char('\n')));
    memFooter->setPlainText(p.footerLines().join(QLatin1Char('\n')));
    edtmaxWidth->setValue(p.MaxWidth);
    edtBeginSpace->setValue(p.BeginSpaceLine);
    edtEndSpaceLine->setValue(p.EndSpaceLine);
    ckPrinterEnabled->setChecked(p.PrinterAbaiable);
    gboxPrinter->setEnabled(p.PrinterAbaiable);
    cbPrintPort->setCurrentIndex(cbPrintPort->findText(p.Port, Qt::MatchFixedString));
    ckCashBoxEnabled->setChecked(p.CashBoxAvaiable);
    cbKnowPrinters->clear();
    cbKnowPrinters->addItems(m_settings.knownPrinterTypes());
    const int type = cbKnowPrinters->findText(p.PrinterType);
    // An unknown stored type gives index -1, so no printer type is shown as selected.
    cbKnowPrinters->setCurrentIndex(type);

    // Clears the old rows first so a second load does not append duplicates.
    layoutGrid->setRowCount(0);
    // Reads this receipt layout's rows ordered by their number (zh), then by their stored row
    // (hh); every value is trimmed before it goes into the grid.
    db::Rows q = m_conn.exec(
        QStringLiteral("SELECT zdlm, ZDM, zh, Width FROM lpz WHERE djlx = ? ORDER BY zh, hh"),
        {ReceiptLayoutNo});
    while (q.next()) {
        const int row = layoutGrid->rowCount();
        layoutGrid->insertRow(row);
        for (int c = 0; c < ColumnCount; ++c)
            layoutGrid->setItem(row, c, new QTableWidgetItem(q.value(c).toString().trimmed()));
    }
}

// Adds an empty row whose cells all hold items, so cell() and item(row, ColOrder) never meet null.
// The number defaults to the row index: with 3 rows present, the new row is index 3 and gets "3".
void TFrm_PosPrintDesign::appendLayoutRow()
{
    const int row = layoutGrid->rowCount();
    layoutGrid->insertRow(row);
    for (int c = 0; c < ColumnCount; ++c)
        layoutGrid->setItem(row, c, new QTableWidgetItem);
    layoutGrid->item(row, ColOrder)->setText(QString::number(row));
    layoutGrid->setCurrentCell(row, ColField);
    layoutGrid->setFocus();
}

// Checks the rows top to bottom and stops at the first problem, testing the caption, then the
// number, then the width. A width of "300" parses but exceeds 255 and is refused; a blank number
// fails to parse and is refused. The field column is not checked.
bool TFrm_PosPrintDesign::checkOptions()
{
    for (int row = 0; row < layoutGrid->rowCount(); ++row) {
        bool orderOk = false;
        bool widthOk = false;
        const int order = cell(layoutGrid, row, ColOrder).toInt(&orderOk);
        const int width = cell(layoutGrid, row, ColWidth).toInt(&widthOk);
        QString problem;
        int column = ColCaption;
        if (cell(layoutGrid, row, ColCaption).isEmpty()) {
            problem = QStringLiteral("请选择字段!");
        } else if (!orderOk || order < 0) {
            problem = QStringLiteral("请输入正确的编号!");
            column = ColOrder;
        } else if (!widthOk || width < 0 || width > 255) {
            problem = QStringLiteral("请输入正确的宽度!");
            column = ColWidth;
        }
        if (!problem.isEmpty()) {
            core::prompts().message(QStringLiteral("提示"), problem,
                                    core::PromptPort::Icon::Warning);
            // Index 2 is the third tab added, the receipt columns, so the refused cell is visible
            // when it is selected.
            tabs->setCurrentIndex(2);
            layoutGrid->setCurrentCell(row, column);
            // The dialog focuses this widget once the page is shown.
            failedField = layoutGrid;
            return false;
        }
    }
    return true;
}

// Copies the widgets into the print settings, then rewrites this layout's rows in the account set
// from the grid.
void TFrm_PosPrintDesign::StoreOptions()
{
    PosPrintSetting &p = m_settings.print;
    p.Title = joinCommaText(memTitle->toPlainText().split(QLatin1Char('\n')));
    p.Footer = joinCommaText(memFooter->toPlainText().split(QLatin1Char('\n')));
    p.MaxWidth = edtmaxWidth->value();
    p.BeginSpaceLine = edtBeginSpace->value();
    p.EndSpaceLine = edtEndSpaceLine->value();
    // Printer and port are trimmed; the printer type is stored as shown.
    p.Printer = cbPrinters->currentText().trimmed();
    p.Port = cbPrintPort->currentText().trimmed();
    p.CashBoxAvaiable = ckCashBoxEnabled->isChecked();
    p.PrinterType = cbKnowPrinters->currentText();
    p.PrinterAbaiable = ckPrinterEnabled->isChecked();

    // The receipt's columns are replaced as a whole, in one transaction.
    db::runInWriteTransaction(m_conn, [&] {
        // All of this layout's rows are deleted before the grid is inserted. hh becomes the grid
        // position plus one (1..n) and zh comes from the number column; the field name is
        // upper-cased, and xsbz and xtbz are always 1 and 0.
        m_conn.execute(QStringLiteral("DELETE FROM lpz WHERE djlx = ?"), {ReceiptLayoutNo});
        for (int row = 0; row < layoutGrid->rowCount(); ++row) {
            m_conn.execute(QStringLiteral("INSERT INTO lpz (djlx, hh, zdlm, ZDM, Width, xsbz, "
                                          "xtbz, zh) VALUES (?, ?, ?, ?, ?, 1, 0, ?)"),
                           {ReceiptLayoutNo, row + 1, cell(layoutGrid, row, ColField).toUpper(),
                            cell(layoutGrid, row, ColCaption),
                            cell(layoutGrid, row, ColWidth).toInt(),
                            cell(layoutGrid, row, ColOrder).toInt()});
        }
        return true;
    });
}

} // namespace pos
