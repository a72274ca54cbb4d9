#pragma once

#include "pos/exchange/integrity_code.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace db {
class Connection;
}

namespace pos {

class SyncLibrary;

// What the exchange window works with.
struct SyncDialogContext
{
    db::Connection *connection = nullptr;  // the till's own connection
    QString libraryFolder;                 // the program's folder
    QString librarySettings;               // the sync library's two sets; empty: none
    QString settingsProblem;               // why there are none
    QString siteId;
    quint16 integrityKey = DefaultIntegrityKey;
};

// The POS's data exchange: the sync library's downloads and upload on one tab, the data
// files' export and import on the other.
class TFrm_Sync : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Sync(SyncDialogContext context, QWidget *parent = nullptr);
    ~TFrm_Sync() override;

    // Asks for a file to save (true) or to open; an empty answer cancels. The default
    // shows the file dialogs; tests script it.
    using FileChooser = std::function<QString(bool save)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    QAction *acConnectionRemote = nullptr;
    QAction *acDownGoods = nullptr;
    QAction *acDownEmp = nullptr;
    QAction *acDownStore = nullptr;
    QAction *acUpLoadInvoice = nullptr;
    QAction *acDownAccount = nullptr;
    QAction *acDownUsers = nullptr;
    QAction *acDownMembers = nullptr;
    QAction *acExport = nullptr;
    QAction *acImport = nullptr;

    QLabel *Panel1 = nullptr;
    QProgressBar *progBar = nullptr;
    QTabWidget *PC = nullptr;
    QStatusBar *SB = nullptr;
    QLabel *SBPanel0 = nullptr;  // connection state
    QLabel *SBPanel1 = nullptr;  // progress text
    QLabel *lblHint = nullptr;
    QPushButton *Button1 = nullptr;

private:
    QAction *addAction(const QString &caption, QWidget *page, void (TFrm_Sync::*slot)());
    void connectRemote();
    void downGoods();
    void downEmp();
    void downMembers();
    void downStore();
    void downUsers();
    void downAccount();
    void upLoadInvoice();
    void exportFile();
    void importFile();

    enum class Operation { Goods, Employees, Members, Upload };
    // The waiting text, the library's operation with the progress callback, the done text
    // with the seconds it took; a failure is shown and leaves the waiting text, but for the
    // upload's, which ends it: its progress is cleared and the failure's sentence stands.
    void runOperation(Operation op, const QString &subject);
    void showProgress(const QString &text, int position);
    // The connected flag and status panel 0 as the library's connections are now.
    void showConnection();
    // The bar at `done` of `total` and the status line's text, painted at once while a file
    // is exported, verified or imported on this thread.
    void showFileWork(const QString &text, qint64 done, qint64 total);
    QString chooseFile(bool save);

    SyncDialogContext m_context;
    std::unique_ptr<SyncLibrary> m_library;
    quint8 m_connected = 0;
    QString m_lastProgress;  // the running operation's last progress text, whole
    FileChooser m_chooseFile;
};

} // namespace pos
