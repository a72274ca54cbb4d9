/*
 * Lists the report templates stored for the current PrintFormKey and lets the operator print,
 * preview, design, import, export or delete them. The list is loaded on the first showing and held
 * in memory; every change made while the form is open is saved once, in done(). Print and preview
 * take the selected template, parse it, and lay it out against the handed-over rows (from a grid
 * or a plain model). The layout also gets the company and print variables from the shared state.
 * Design opens the designer on the selected or a generated template and keeps the result only
 * after confirmation.
 */
#include "ui/print_form.h"

#include "core/program_folder.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "ui/data_grid.h"
#include "ui/report_designer.h"
#include "ui/report_renderer.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString InfoCaption = QStringLiteral("提示信息");
const QString ConfirmCaption = QStringLiteral("操作确认");
const QString SystemTemplateName = QStringLiteral("系统提供模板");

using Icon = core::PromptPort::Icon;

void showInfo(const QString &text, Icon icon = Icon::Information)
{
    core::prompts().message(InfoCaption, text, icon);
}

} // namespace

// Only builds the widgets; the template list is read when the form is first shown, not here.
Tprintform::Tprintform(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    setWindowTitle(QStringLiteral("打印预览"));
    resize(460, 340);

    m_grid = new QTableWidget(this);
    m_grid->setColumnCount(1);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("报表名称")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_print = new QPushButton(QStringLiteral("  打印"), this);
    m_preview = new QPushButton(QStringLiteral("  预览"), this);
    m_design = new QPushButton(QStringLiteral("设计报表"), this);
    m_import = new QPushButton(QStringLiteral("从文件导入"), this);
    m_export = new QPushButton(QStringLiteral("导出为文件"), this);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_return = new QPushButton(QStringLiteral("返回"), this);
    // 打印 is the default button, and the others are not auto-default, so focusing them never makes
    // them the default.
    m_print->setDefault(true);
    for (QPushButton *b : {m_preview, m_design, m_import, m_export, m_delete, m_return})
        b->setAutoDefault(false);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_print, m_preview, m_design, m_import, m_export, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_return);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_print, &QPushButton::clicked, this, &Tprintform::printClicked);
    connect(m_preview, &QPushButton::clicked, this, &Tprintform::previewClicked);
    connect(m_design, &QPushButton::clicked, this, &Tprintform::designClicked);
    connect(m_import, &QPushButton::clicked, this, &Tprintform::importClicked);
    connect(m_export, &QPushButton::clicked, this, &Tprintform::exportClicked);
    connect(m_delete, &QPushButton::clicked, this, &Tprintform::deleteClicked);
    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
}

void Tprintform::setDataSet(const QAbstractItemModel *model)
{
    // The rows a grid shows print as the grid shows them, however they were handed over.
    const auto *grid = model ? qobject_cast<const DataGrid *>(model->parent()) : nullptr;
    if (grid && grid->shownModel() == model) {
        setGrid(grid);
        return;
    }
    m_dataSet = model;
    // A plain model drops any earlier grid, so reportData() reads the model alone.
    m_gridSet = nullptr;
}

void Tprintform::setGrid(const DataGrid *grid)
{
    m_gridSet = grid;
    // A null grid clears both sources.
    m_dataSet = grid ? grid->shownModel() : nullptr;
}

ReportData Tprintform::reportData() const
{
    // The grid source wins when both are set; fromModel gets a null model when nothing was handed
    // over.
    ReportData data = m_gridSet ? ReportData::fromGrid(*m_gridSet)
                                : ReportData::fromModel(m_dataSet);
    if (!m_opening.isEmpty())
        data.prependLine(m_opening);
    return data;
}

QString Tprintform::proposedFileName(const QString &templateName) const
{
    // The name comes from m_fileName, else the 单据编号 print variable, else the template name, each
    // trimmed and taken only when non-empty.
    QString name = m_fileName.trimmed();
    if (name.isEmpty())
        name = set_para().value(QStringLiteral("单据编号")).trimmed();
    if (name.isEmpty())
        name = templateName;
    // A file name holds no folder separator nor the characters other systems refuse.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    // Each refused or control character becomes a hyphen, e.g. "A/B:1" becomes "A-B-1".
    for (QChar &ch : name) {
        if (refused.contains(ch) || ch.unicode() < 0x20)
            ch = QLatin1Char('-');
    }
    return name;
}

ReportVariables Tprintform::set_para() const
{
    const core::SharedState &s = core::shared();
    ReportVariables v;
    v.set(QStringLiteral("本单位名称"), s.CompanyName);
    v.set(QStringLiteral("本单位地址"), s.CompanyAddress);
    v.set(QStringLiteral("本单位电话"), s.CompanyPhone);
    v.set(QStringLiteral("本单位帐号"), s.CompanyBank);
    v.set(QStringLiteral("本单位税号"), s.CompanyTaxNo);
    v.set(QStringLiteral("本单位邮编"), s.CompanyPostcode);
    // The clamp keeps a negative count at 0 and an oversized one at the arrays' capacity, so the
    // loop never indexes past them.
    const int n = std::clamp(s.PrintVarCount, 0, core::PrintVarCapacity);
    for (int i = 0; i < n; ++i)
        v.set(s.PrintVarNames[size_t(i)], s.PrintVarValues[size_t(i)]);
    return v;
}

int Tprintform::currentRow() const
{
    return m_grid->currentRow();
}

void Tprintform::setCurrentRow(int row)
{
    m_grid->setCurrentCell(row, 0);
}

QString Tprintform::templateFolder()
{
    return core::besideProgram(QStringLiteral("temp"));
}

void Tprintform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // m_open keeps a second showing from reloading, and with it from discarding unsaved edits;
    // done() clears it so the next opening reloads.
    if (!m_open)
        openList();
    m_print->setFocus();
}

void Tprintform::openList()
{
    m_list.load(m_conn, core::shared().PrintFormKey);
    m_open = true;
    showList();
    if (!m_list.isEmpty())
        setCurrentRow(0);
}

void Tprintform::showList()
{
    // The current row survives a refresh, clamped to the new size: row 5 with 3 templates left
    // becomes row 2, and no current row (-1) becomes row 0.
    const int row = m_grid->currentRow();
    m_grid->setRowCount(m_list.count());
    for (int i = 0; i < m_list.count(); ++i)
        m_grid->setItem(i, 0, new QTableWidgetItem(m_list.at(i).name));
    if (m_list.count() > 0)
        m_grid->setCurrentCell(std::clamp(row, 0, m_list.count() - 1), 0);
}

void Tprintform::focusList()
{
    m_grid->setFocus();
}

void Tprintform::done(int r)
{
    if (m_open) {
        // Cleared before saving, so a second done() does not save the same list again.
        m_open = false;
        try {
            m_list.save(m_conn);
        } catch (const db::DbError &e) {
            // Nothing of this session reached `report`: the transaction was rolled back.
            showInfo(QStringLiteral("报表模板没有保存成功，本次对模板所做的修改都已放弃。\n%1")
                         .arg(e.message()),
                     Icon::Error);
        }
        // Cleared whether or not the save succeeded, so edits that failed to save are discarded
        // with the list.
        m_list.clear();
        m_grid->setRowCount(0);
    }
    QDialog::done(r);
}

std::optional<ReportTemplate> Tprintform::currentTemplate()
{
    const int row = currentRow();
    // No current row, or one past the list, gives no template without a message.
    if (row < 0 || row >= m_list.count())
        return std::nullopt;
    QString why;
    std::optional<ReportTemplate> tpl = ReportTemplate::fromJson(m_list.at(row).report, &why);
    if (!tpl) {
        showInfo(QStringLiteral("报表模板“%1”无法读取：%2").arg(m_list.at(row).name, why),
                 Icon::Warning);
        return std::nullopt;
    }
    // The list row's name replaces whatever name the stored template carries.
    tpl->name = m_list.at(row).name;
    return tpl;
}

std::optional<ReportDocument> Tprintform::prepare()
{
    const std::optional<ReportTemplate> tpl = currentTemplate();
    if (!tpl)
        return std::nullopt;
    // The variables are built afresh on each preparation, so they reflect the shared state at that
    // moment.
    ReportDocument doc = ReportRenderer::layout(*tpl, reportData(), set_para());
    doc.fileName = proposedFileName(tpl->name);
    return doc;
}

void Tprintform::printClicked()
{
    if (m_list.isEmpty()) {
        showInfo(NoTemplateMessage);
        focusList();
        return;
    }
    const std::optional<ReportDocument> doc = prepare();
    if (!doc)
        return;
    runPrint(*doc);
    // The form closes once the printer dialog returns, whether or not it was confirmed.
    accept();
}

void Tprintform::previewClicked()
{
    if (m_list.isEmpty()) {
        showInfo(NoTemplateMessage);
        focusList();
        return;
    }
    if (const std::optional<ReportDocument> doc = prepare())
        runPreview(*doc);
    // The list takes the focus back whether or not the template could be read.
    focusList();
}

void Tprintform::designClicked()
{
    // The data and variables are computed once and serve both the designer and the generated
    // template.
    const ReportData data = reportData();
    const ReportVariables vars = set_para();
    if (m_list.isEmpty()) {
        // With no template stored, a template is generated from the data and appended only if the
        // operator confirms, with No as the default answer.
        ReportTemplate tpl = ReportTemplate::generated(data, SystemTemplateName, vars);
        runDesigner(tpl, data, vars);
        if (core::prompts().ask(ConfirmCaption, QStringLiteral("再次确认，是否保存修改?"),
                                core::PromptPort::Default::No)) {
            tpl.name = SystemTemplateName;
            m_list.append(SystemTemplateName, tpl.toJson());
            showList();
            setCurrentRow(m_list.count() - 1);
        }
    } else {
        std::optional<ReportTemplate> tpl = currentTemplate();
        if (tpl) {
            const int row = currentRow();
            // A copy taken before the designer runs, so an unchanged template is detected by
            // comparison.
            const ReportTemplate before = *tpl;
            runDesigner(*tpl, data, vars);
            // A template looked at and closed unchanged is kept without a question.
            if (*tpl != before
                && core::prompts().ask(ConfirmCaption, QStringLiteral("再次确认，是否保存修改?    "),
                                    core::PromptPort::Default::Yes)) {
                // The row's name is put back before the template is stored in the same row.
                tpl->name = m_list.at(row).name;
                m_list.setReport(row, tpl->toJson());
            }
        }
    }
    focusList();
}

void Tprintform::importClicked()
{
    const QString file = chooseImportFile(templateFolder());
    if (file.isEmpty()) {
        focusList();
        return;
    }
    QString why;
    const std::optional<QByteArray> bytes = ReportTemplateList::readFile(file, &why);
    if (!bytes) {
        showInfo(QStringLiteral("%1\n没有导入任何模板。").arg(why), Icon::Warning);
        focusList();
        return;
    }
    // The imported bytes are appended as they are, with no parsing here; a template that cannot be
    // read is reported only when it is printed, previewed or designed.
    m_list.append(ReportTemplateList::nameFromFile(file), *bytes);
    showList();
    setCurrentRow(m_list.count() - 1);
    focusList();
}

void Tprintform::exportClicked()
{
    const int row = currentRow();
    if (m_list.isEmpty() || row < 0 || row >= m_list.count()) {
        focusList();
        return;
    }
    // A row with an empty report is skipped without a message.
    if (m_list.at(row).report.isEmpty())
        return;
    const QString file = chooseExportFile(templateFolder(), m_list.at(row).name);
    if (file.isEmpty())
        return;
    QString why;
    // writeFile signals failure with an empty result and its reason in `why`.
    if (ReportTemplateList::writeFile(file, m_list.at(row).report, &why).isEmpty()) {
        showInfo(why, Icon::Warning);
        return;
    }
    showInfo(QStringLiteral("导出完毕!"));
}

void Tprintform::deleteClicked()
{
    if (m_list.isEmpty())
        return;
    const int row = currentRow();
    // Row 0 and no current row (-1) are both refused with the same message.
    if (row <= 0) {
        showInfo(QStringLiteral("系统提供的模板不能删除!    "));
        return;
    }
    if (!core::prompts().ask(ConfirmCaption, QStringLiteral("确定要删除所选择的报表吗?    "),
                             core::PromptPort::Default::No))
        return;
    m_list.remove(row);
    showList();
}

bool Tprintform::runPrint(const ReportDocument &doc)
{
    QPrinter printer(QPrinter::HighResolution);
    ReportRenderer::preparePrinter(printer, doc);
    // The whole document is the default range, and the dialog limits choices to its pages.
    printer.setFromTo(1, doc.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, doc.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ReportRenderer::print(doc, &printer);
    return true;
}

void Tprintform::runPreview(const ReportDocument &doc)
{
    QPrinter printer(QPrinter::HighResolution);
    ReportRenderer::preparePrinter(printer, doc);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(doc.name));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&doc](QPrinter *p) { ReportRenderer::print(doc, p); });
    preview.resize(1000, 760);
    preview.exec();
}

void Tprintform::runDesigner(ReportTemplate &tpl, const ReportData &data,
                             const ReportVariables &vars)
{
    ReportDesigner designer(tpl, data, vars, this);
    designer.exec();
    // The designer's template is copied back however the designer was closed; the callers decide,
    // by asking, whether to keep it.
    tpl = designer.reportTemplate();
}

QString Tprintform::chooseImportFile(const QString &folder)
{
    // Shows .rep files by default, with every file as the second choice.
    return QFileDialog::getOpenFileName(this, QStringLiteral("从文件导入"), folder,
                                        QStringLiteral("Report Files (*.rep);;All Files (*)"));
}

QString Tprintform::chooseExportFile(const QString &folder, const QString &name)
{
    // The file dialog asks before it overwrites a file.
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出为文件"),
                                        folder + QLatin1Char('/') + name,
                                        QStringLiteral("Report Files (*.rep)"));
}

} // namespace ui
