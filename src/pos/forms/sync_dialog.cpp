/*
 * Runs the till's data exchange window: one tab drives the sync library's downloads and sales
 * upload, the other exports and imports data files. The constructor builds both tabs and loads the
 * library once. When the library cannot be loaded, the upload tab and its actions are disabled and
 * the window opens on the file tab. Every command is attached by addAction, which catches what the
 * command throws and shows it in a message. Library operations go through runOperation, which
 * feeds showProgress. Export and import drive TPosDataInExport and report through showFileWork,
 * with the file chosen by chooseFile unless a chooser was set with setFileChooser.
 */
#include "pos/forms/sync_dialog.h"

#include "core/free_memory.h"
#include "core/prompt_port.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "pos/exchange/document_origins.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/sync_library.h"
#include "pos/exchange/transfer_documents.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

// The file filter shared by the save and open dialogs.
const QString XmlFilter = QStringLiteral("XML File(*.XML)");

// Notices go out with the Question icon under the title 提示; plainMessage below uses 系统提示 and
// defaults to Information.
void showMsg(const QString &text)
{
    core::prompts().message(QStringLiteral("提示"), text, core::PromptPort::Icon::Question);
}

void plainMessage(const QString &text, core::PromptPort::Icon icon = core::PromptPort::Icon::Information)
{
    core::prompts().message(QStringLiteral("系统提示"), text, icon);
}

// Wraps a file path in double quotes for the messages.
QString quoted(const QString &file)
{
    return QLatin1Char('"') + file + QLatin1Char('"');
}

} // namespace

TFrm_Sync::TFrm_Sync(SyncDialogContext context, QWidget *parent)
    : QDialog(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("TFrm_Sync"));
    setWindowTitle(QStringLiteral("数据同步"));

    Panel1 = new QLabel(QStringLiteral("数据同步&导入导出  "), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setTextFormat(Qt::PlainText);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("background: black; color: white; padding: 8px;"));
    Panel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    PC->setDocumentMode(true);
    auto *upload = new QWidget(PC);
    auto *files = new QWidget(PC);
    upload->setLayout(new QGridLayout);
    files->setLayout(new QGridLayout);
    PC->addTab(upload, QStringLiteral("数据上传(&U)"));
    PC->addTab(files, QStringLiteral("导出导出(&F)"));

    // Upload commands get a button on the upload tab in the order they are added; the members
    // action is given no page, so it has an action but no button.
    acConnectionRemote = addAction(QStringLiteral("连接服务器(&C)"), upload, &TFrm_Sync::connectRemote);
    acDownGoods = addAction(QStringLiteral("同步产品数据(&G)"), upload, &TFrm_Sync::downGoods);
    acDownEmp = addAction(QStringLiteral("同步员工数据(&E)"), upload, &TFrm_Sync::downEmp);
    acDownStore = addAction(QStringLiteral("同步仓库数据(&M)"), upload, &TFrm_Sync::downStore);
    acUpLoadInvoice = addAction(QStringLiteral("上传销售数据(&B)"), upload, &TFrm_Sync::upLoadInvoice);
    acDownAccount = addAction(QStringLiteral("同步账户数据(&M)"), upload, &TFrm_Sync::downAccount);
    acDownUsers = addAction(QStringLiteral("同步登录数据(&M)"), upload, &TFrm_Sync::downUsers);
    acDownMembers = addAction(QStringLiteral("同步会员数据(&M)"), nullptr, &TFrm_Sync::downMembers);
    acExport = addAction(QStringLiteral("导出(&X)"), files, &TFrm_Sync::exportFile);
    acImport = addAction(QStringLiteral("导入(&I)"), files, &TFrm_Sync::importFile);

    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    progBar = new QProgressBar(this);
    progBar->setObjectName(QStringLiteral("progBar"));
    progBar->setRange(0, 100);
    progBar->setValue(0);
    Button1 = new QPushButton(QStringLiteral("取消(&C)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    SBPanel0 = new QLabel(SB);
    SBPanel0->setFixedWidth(200);
    SBPanel1 = new QLabel(SB);
    SBPanel1->setMinimumWidth(50);
    SB->addWidget(SBPanel0);
    SB->addWidget(SBPanel1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addWidget(PC, 1);
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(9, 0, 9, 0);
    bottom->addWidget(lblHint);
    bottom->addWidget(progBar);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
    layout->addWidget(SB);
    resize(460, 320);

    // The library comes with the window and goes with it.
    PC->setCurrentIndex(0);
    SBPanel1->clear();
    // The reason shown for a missing library: settingsProblem by default, replaced by the
    // library's own error when loading fails, and a fixed sentence only when there are no settings
    // and no problem was given.
    QString unusable = m_context.settingsProblem;
    if (!m_context.librarySettings.isEmpty()) {
        m_library = std::make_unique<SyncLibrary>(m_context.libraryFolder, m_context.librarySettings);
        if (!m_library->isLoaded()) {
            unusable = m_library->error();
            m_library.reset();
        }
    } else if (unusable.isEmpty()) {
        unusable = QStringLiteral("没有设置同步服务器, 数据上传不能使用。");
    }
    if (!m_library) {
        // Without the library the file exchange still works.
        upload->setEnabled(false);
        // Each library action is disabled as well, since the members action has no button on the
        // disabled page.
        for (QAction *a : {acConnectionRemote, acDownGoods, acDownEmp, acDownStore, acUpLoadInvoice,
                           acDownAccount, acDownUsers, acDownMembers})
            a->setEnabled(false);
        SBPanel0->setText(QStringLiteral("同步组件不可用"));
        lblHint->setText(unusable);
        PC->setCurrentIndex(1);
    }
}

TFrm_Sync::~TFrm_Sync() = default;

// Creates the action and, when a page is given, a button for it in a two-column grid placed by how
// many widgets the grid already holds: 0 goes to (0,0), 1 to (0,1), 2 to (1,0). The button follows
// the action's enabled state through changed.
QAction *TFrm_Sync::addAction(const QString &caption, QWidget *page,
                              void (TFrm_Sync::*slot)())
{
    auto *action = new QAction(caption, this);
    // The last catch of every command: whatever a file, the database or the library throws
    // is shown, and the cashier stays at the till.
    connect(action, &QAction::triggered, this, [this, slot] {
        try {
            (this->*slot)();
        } catch (const db::DbError &e) {
            plainMessage(e.message(), core::PromptPort::Icon::Error);
        } catch (const std::exception &e) {
            plainMessage(QString::fromUtf8(e.what()), core::PromptPort::Icon::Error);
        } catch (...) {
            plainMessage(QStringLiteral("操作失败, 发生了未知的错误。"), core::PromptPort::Icon::Error);
        }
    });
    if (page) {
        auto *button = new QPushButton(caption, page);
        // The page's layout must be the QGridLayout the constructor set on it.
        auto *grid = static_cast<QGridLayout *>(page->layout());
        const int n = grid->count();
        grid->addWidget(button, n / 2, n % 2);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
        });
    }
    return action;
}

// Shows only the first line of the progress text in status panel 1 and the whole text as its
// tooltip. For example "done\n3 renumbered" shows "done", and runOperation later shows the whole
// text.
void TFrm_Sync::showProgress(const QString &text, int position)
{
    // A line in the status bar; what follows it is shown when the operation is done.
    m_lastProgress = text;
    SBPanel1->setText(text.section(QLatin1Char('\n'), 0, 0));
    SBPanel1->setToolTip(text);
    progBar->setValue(position);
    // The library holds the thread during an operation, so the window is repainted here rather
    // than left to the event loop.
    repaint();
}

void TFrm_Sync::showFileWork(const QString &text, qint64 done, qint64 total)
{
    // Percentage clamped to 0..100: done 37 of total 120 gives 3700 / 120 = 30; a total of 0 gives
    // 0.
    const int position = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
    // Painted when it shows something new: a document at a time would cost more than it does.
    if (position == progBar->value() && text == SBPanel1->text())
        return;
    SBPanel1->setText(text);
    progBar->setValue(position);
    repaint();
    // Lets the window paint and process other events during a long file, but excludes user input
    // so no second command starts halfway through.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Does nothing without a library.
void TFrm_Sync::runOperation(Operation op, const QString &subject)
{
    if (!m_library)
        return;
    lblHint->setText(subject + QStringLiteral(", 请稍等..."));
    repaint();  // the operation keeps the thread until it is done
    QElapsedTimer clock;
    clock.start();
    const SyncLibrary::Progress progress = [this](const QString &text, int position) {
        showProgress(text, position);
    };
    bool done = false;
    // Cleared so a multi-line text left by an earlier operation cannot trigger the closing message
    // of this one.
    m_lastProgress.clear();
    switch (op) {
    case Operation::Goods: done = m_library->downloadGoods(progress); break;
    case Operation::Employees: done = m_library->downloadEmployees(progress); break;
    case Operation::Members: done = m_library->downloadMembers(progress); break;
    case Operation::Upload: done = m_library->uploadSales(progress); break;
    }
    // A library whose operation failed lets its connections go: the status bar says so.
    showConnection();
    if (!done) {
        const QString failure = m_library->lastError();
        if (op == Operation::Upload) {
            // The upload ended there: nothing of it runs on, and its last progress is no
            // longer what is happening; the window says how it ended.
            m_lastProgress.clear();
            SBPanel1->clear();
            SBPanel1->setToolTip(QString());
            progBar->setValue(0);
            // The hint keeps only the part of the failure that splitFailureMessage returns as
            // said; the whole failure still goes to the message box below.
            lblHint->setText(db::splitFailureMessage(failure).said);
        }
        plainMessage(failure, core::PromptPort::Icon::Error);
        return;
    }
    // Seconds with two decimals: 2345 ms shows as 2.35.
    lblHint->setText(QStringLiteral("%1 已完成 用时: %2 秒")
                         .arg(subject)
                         .arg(clock.elapsed() / 1000.0, 3, 'f', 2));
    // What the status bar's line leaves out (documents to look at, renumbered ones).
    if (m_lastProgress.contains(QLatin1Char('\n')))
        showMsg(m_lastProgress);
}

// Writes panel 0 only when the library's state differs from m_connected. Since the flag starts at
// 0, a first check that finds no connection leaves the panel as it was.
void TFrm_Sync::showConnection()
{
    const bool now = m_library->connected();
    if (now == (m_connected != 0))
        return;
    m_connected = now ? 1 : 0;
    SBPanel0->setText(now ? QStringLiteral("已连接") : QStringLiteral("未连接"));
}

void TFrm_Sync::connectRemote()
{
    if (!m_library)
        return;
    // The outcome is read back through connected() rather than from this call.
    m_library->connect();
    showConnection();
    if (!m_connected)
        plainMessage(m_library->lastError(), core::PromptPort::Icon::Error);
}

// Each command runs one library operation and passes the subject text used for the waiting and
// done messages.
void TFrm_Sync::downGoods() { runOperation(Operation::Goods, QStringLiteral("同步商品数据")); }
void TFrm_Sync::downEmp() { runOperation(Operation::Employees, QStringLiteral("同步员工数据")); }
void TFrm_Sync::downMembers() { runOperation(Operation::Members, QStringLiteral("同步会员数据")); }
void TFrm_Sync::downStore() { runOperation(Operation::Members, QStringLiteral("同步仓库数据")); }
void TFrm_Sync::downUsers() { runOperation(Operation::Members, QStringLiteral("同步登录数据")); }
void TFrm_Sync::downAccount() { runOperation(Operation::Members, QStringLiteral("同步账户数据")); }

// Sales are queued for upload before the library runs; when nothing is queued, or the queueing
// throws a DbError, the library is never called.
void TFrm_Sync::upLoadInvoice()
{
    if (!m_library || !m_context.connection)
        return;
    try {
        if (queueSalesForUpload(*m_context.connection) == 0) {
            plainMessage(QStringLiteral("没有可供上传的数据!"));
            return;
        }
    } catch (const db::DbError &e) {
        plainMessage(e.message(), core::PromptPort::Icon::Error);
        return;
    }
    // Released when this function returns, after the upload has finished.
    const core::ReleaseFreeMemoryAfter release;
    runOperation(Operation::Upload, QStringLiteral("上传销售数据"));
}

// Returns the chooser's answer when setFileChooser installed one; otherwise shows the save or open
// dialog. Either way an empty string means cancelled.
QString TFrm_Sync::chooseFile(bool save)
{
    if (m_chooseFile)
        return m_chooseFile(save);
    return save ? QFileDialog::getSaveFileName(this, QString(), QString(), XmlFilter)
                : QFileDialog::getOpenFileName(this, QString(), QString(), XmlFilter);
}

// Counts unexported documents before asking for a file so an empty export asks nothing. The chosen
// name is passed through exportFileName, and the count is taken again as the progress total.
void TFrm_Sync::exportFile()
{
    if (!m_context.connection)
        return;
    const core::ReleaseFreeMemoryAfter release;
    try {
        if (TPosDataInExport::countUnexported(*m_context.connection) == 0) {
            showMsg(QStringLiteral("没有可以导出的数据!"));
            return;
        }
        const QString chosen = chooseFile(true);
        if (chosen.isEmpty())
            return;
        const QString file = TPosDataInExport::exportFileName(chosen);
        TPosDataInExport exporter(file, m_context.integrityKey);
        const int total = TPosDataInExport::countUnexported(*m_context.connection);
        exporter.setAfterDocument([this, total](int written) {
            showFileWork(QStringLiteral("导出单据 %1 / %2").arg(written).arg(total), written, total);
        });
        showFileWork(QString(), 0, total);
        const TPosDataInExport::ExportResult r =
            exporter.ExportInvoices(*m_context.connection, m_context.siteId);
        // An error wins over the count; zero documents written still gets the nothing-to-export
        // notice.
        if (!r.error.isEmpty())
            plainMessage(r.error, core::PromptPort::Icon::Error);
        else if (r.documents == 0)
            showMsg(QStringLiteral("没有可以导出的数据!"));
        else
            showMsg(quoted(file) + QStringLiteral(" 导出完成!"));
    } catch (const db::DbError &e) {
        plainMessage(e.message(), core::PromptPort::Icon::Error);
    }
}

void TFrm_Sync::importFile()
{
    if (!m_context.connection)
        return;
    // The file is chosen before any memory release or importer exists, so cancelling costs
    // nothing.
    const QString file = chooseFile(false);
    if (file.isEmpty())
        return;
    // Released once the importer is gone with what it read.
    const core::ReleaseFreeMemoryAfter release;
    TPosDataInExport importer(file, m_context.integrityKey);
    importer.setProgress([this](const TPosDataInExport::Progress &p) {
        const bool reading = p.stage == TPosDataInExport::Progress::Stage::Reading;
        showFileWork(reading ? QStringLiteral("读取文件 %1%").arg(p.total > 0 ? p.done * 100 / p.total : 0)
                             : QStringLiteral("导入单据 %1 / %2").arg(p.done).arg(p.total),
                     p.done, p.total);
    });
    // What this set holds already is not checked again: a till's file repeats it every day.
    TPosDataInExport::Verification v;
    importer.setOwnSite(m_context.siteId);
    showFileWork(QString(), 0, 0);
    try {
        importer.setReceivingSet(m_context.connection);
        // With the receiving set given, verification can skip what the set already holds; if the
        // set throws a DbError, verification runs again without it.
        v = importer.VerifyDataFile();
    } catch (const db::DbError &) {
        // The set could not say what it holds: every document is checked, and the import
        // tells what fails there.
        importer.setReceivingSet(nullptr);
        v = importer.VerifyDataFile();
    }
    if (!v.passed) {
        plainMessage(v.message, core::PromptPort::Icon::Warning);
        return;
    }
    // A completed file is refused before the cashier is asked anything.
    if (v.completed) {
        showMsg(quoted(file) + QStringLiteral(" 已经导入过, 不能重复导入!"));
        return;
    }
    // The confirmation shows the file, its export time in the locale's short format and its site.
    const QString question = QStringLiteral("导入文件: ") + quoted(file) + QStringLiteral(" \n")
                             + QStringLiteral(" 文件导出时间: ")
                             + QLocale().toString(v.exportTime, QLocale::ShortFormat)
                             + QStringLiteral(" & 站点编号: ") + v.siteId + QStringLiteral("\n")
                             + QStringLiteral(" 确认导入吗 ?");
    if (!core::prompts().ask(QStringLiteral("确认"), question, core::PromptPort::Default::Yes))
        return;
    try {
        const TPosDataInExport::ImportResult r = importer.ImportInvoices(*m_context.connection);
        // A refused import shows only its reason, without counts.
        if (!r.refused.isEmpty()) {
            plainMessage(r.refused, core::PromptPort::Icon::Warning);
            return;
        }
        QString text = quoted(file) + QStringLiteral(" 导入完成!")
                       + QStringLiteral("\n新增单据 %1 张, 已有而跳过 %2 张。")
                             .arg(r.inserted)
                             .arg(r.skipped);
        const QString attention =
            attentionMessage({r.inserted, r.skipped, {}, {}, r.conflicts, r.unmatchedReversals,
                              r.passedOver, r.otherSets});
        if (!attention.isEmpty())
            text += QStringLiteral("\n") + attention;
        if (!r.renumbered.isEmpty())
            text += QStringLiteral("\n") + renumberedMessage(r.renumbered);
        if (!r.stampError.isEmpty())
            text += QStringLiteral("\n文件没能标记为已导入: ") + r.stampError;
        showMsg(text);
    } catch (const db::DbError &e) {
        // Documents already stored stay; the message tells the cashier that importing the same
        // file again adds the rest.
        plainMessage(QStringLiteral("导入失败, 已存入的单据保留, 再次导入此文件会补上其余单据: ") + e.message(),
                     core::PromptPort::Icon::Error);
    }
}

} // namespace pos
