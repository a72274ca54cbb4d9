#include "documents/forms/document_frame.h"

#include "core/data_module.h"
#include "core/document_types.h"
#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/document_policy.h"
#include "documents/document_query.h"
#include "documents/document_service.h"
#include "documents/forms/document_formats.h"
#include "documents/document_store.h"
#include "documents/order_policies.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/member_card_entry_dialog.h"
#include "documents/line_arithmetic.h"
#include "ui/date_box.h"
#include "ui/typed_entry.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_picker.h"
#include "masterdata/forms/number_box.h"
#include "ui/column_settings_dialog.h"
#include "ui/grid_footer.h"
#include "ui/print_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

using ui::DateBox;
using masterdata::forms::NumberBox;

namespace {

QString kindOf(HeaderSlot slot)
{
    switch (slot) {
    case HeaderSlot::Partner: return QStringLiteral("wldw");
    case HeaderSlot::Warehouse:
    case HeaderSlot::SecondWarehouse: return QStringLiteral("ckbm");
    case HeaderSlot::Department: return QStringLiteral("bmbm");
    case HeaderSlot::Handler: return QStringLiteral("ygbm");
    case HeaderSlot::Account:
    case HeaderSlot::SecondAccount: return QStringLiteral("xjyhbm");
    }
    return {};
}

QString &headerCode(DocumentHeader &h, HeaderSlot slot, QString &scratch)
{
    switch (slot) {
    case HeaderSlot::Partner: return h.dwbm;
    case HeaderSlot::Warehouse: return h.ckbm;
    case HeaderSlot::Department: return h.bmbm;
    case HeaderSlot::Handler: return h.jsr;
    case HeaderSlot::Account: return h.xjyhbm;
    case HeaderSlot::SecondWarehouse:
    case HeaderSlot::SecondAccount:
        scratch = h.textExtra(QStringLiteral("ckbm2"));
        return scratch;
    }
    return scratch;
}

QLabel *makeStamp(const QString &text, bool ellipse, QWidget *parent)
{
    auto *stamp = new QLabel(text, parent);
    stamp->setAlignment(Qt::AlignCenter);
    stamp->setFixedSize(ellipse ? QSize(110, 52) : QSize(120, 40));
    stamp->setStyleSheet(
        QStringLiteral("QLabel { color: red; font-size: 18px; font-weight: bold;"
                       " border: 3px solid red; border-radius: %1px; background: transparent; }")
            .arg(ellipse ? 26 : 2));
    stamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    stamp->hide();
    return stamp;
}

} // namespace

DocumentFrame::DocumentFrame(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    m_dialogs.codePicker = defaultCodePicker(conn, this);
    m_dialogs.goodsPicker = [this](const QString &warehouse, const QString &typed) {
        core::SharedState &s = core::shared();
        s.Param1 = warehouse;
        s.Param2 = typed;
        s.DialogResult = 0;
        masterdata::forms::Tspbmcx picker(m_conn, this);
        picker.exec();
        return s.DialogResult > 0;
    };
    m_dialogs.printDialog = [this](const QAbstractItemModel *lines) {
        ui::Tprintform dialog(m_conn, this);
        dialog.setDataSet(lines);
        dialog.exec();
    };
    m_dialogs.memberCard = [this] {
        Tsrhykh dialog(this);
        dialog.exec();
        return core::shared().DialogResult > 0;
    };
    m_dialogs.columnSettings = [this] {
        ui::Tpzl dialog(m_conn, this);
        dialog.exec();
    };
}

DocumentFrame::~DocumentFrame() = default;

void DocumentFrame::setDialogs(const FrameDialogs &dialogs)
{
    if (dialogs.codePicker)
        m_dialogs.codePicker = dialogs.codePicker;
    if (dialogs.goodsPicker)
        m_dialogs.goodsPicker = dialogs.goodsPicker;
    if (dialogs.printDialog)
        m_dialogs.printDialog = dialogs.printDialog;
    if (dialogs.memberCard)
        m_dialogs.memberCard = dialogs.memberCard;
    if (dialogs.columnSettings)
        m_dialogs.columnSettings = dialogs.columnSettings;
    for (HeaderCodeEdit *edit : std::as_const(m_codes))
        edit->setPicker(m_dialogs.codePicker);
}

DocumentSettings DocumentFrame::settings() const
{
    return DocumentSettings::fromShared(core::shared());
}

ColumnFlags DocumentFrame::columnFlags() const
{
    ColumnFlags flags;
    const int zk = m_model->columnOf(QStringLiteral("zk"));
    const int sll = m_model->columnOf(QStringLiteral("sll"));
    flags.discountShown = zk >= 0 && !m_grid->isColumnHidden(zk);
    flags.taxShown = sll >= 0 && !m_grid->isColumnHidden(sll);
    return flags;
}

void DocumentFrame::build(const FrameConfig &config)
{
    m_config = config;
    m_doc.header.djlx = config.djlx;
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_title = new QLabel(config.title, this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_model = new LineGridModel(m_doc, this);
    // A typed cell rounds the prices it derives as the set's price decimals say, as every
    // other line entry does.
    m_model->setPriceFormat(settings().priceFormat);
    m_model->setColumns(config.columns);
    m_grid = new LineGridView(this);
    m_grid->setLineModel(m_model);
    for (int c = 0; c < config.columns.size(); ++c)
        m_grid->setColumnWidth(c, config.columns[c].width);
    if (config.memberCard)
        m_grid->setTakenKeys({Qt::Key_F2});
    connect(m_grid, &LineGridView::keyTaken, this, [this](int key) {
        if (key == Qt::Key_F2)
            enterMemberCard();
    });
    connect(m_grid, &LineGridView::goodsCodeEntered, this,
            [this](int row, const QString &text) { lineCodeEntered(row, text); });
    connect(m_grid, &LineGridView::goodsPickRequested, this,
            [this](int row) { pickLineCode(row); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &DocumentFrame::gridDoubleClicked);
    connect(m_model, &LineGridModel::cellRefused, this,
            [this](int row, int column, const QString &text) {
                // A number the column cannot hold is told so; anything else is no number,
                // or in the date column no date. The cell keeps what was typed, to be mended.
                if (m_model->column(column).field == QLatin1String("scrq"))
                    core::ShowInfo(ui::DateBox::impossibleDateMessage(text));
                else if (readCellNumber(text))
                    core::ShowInfo(CellNumberTooLargeMessage);
                else
                    core::ShowNotANumber();
                ui::reopenCellEditor(m_grid, m_model->index(row, column), text);
            });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    buildHeader();
    layout->addWidget(m_grid->container(), 1);
    if (!config.lines) {
        // A header-only document: the header takes the room, the buttons stay at the bottom.
        m_grid->container()->hide();
        layout->addStretch(1);
    }
    if (!config.hint.isEmpty())
        layout->addWidget(new QLabel(config.hint, this));
    m_originLine = new QLabel(this);
    m_originLine->setObjectName(QStringLiteral("originLine"));
    m_originLine->hide();
    layout->addWidget(m_originLine);
    buildButtons();
    layout->addLayout(m_buttonBar);

    m_reversedStamp = makeStamp(QStringLiteral("已冲红"), true, this);
    m_reversalStamp = makeStamp(QStringLiteral("红字反冲"), false, this);
    // Wide enough for the goods line with its discount columns beside the posted amount.
    resize(1180, 640);
}

void DocumentFrame::buildHeader()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    m_date = new DateBox(this);
    m_number = new QLineEdit(this);
    m_number->setReadOnly(true);
    m_number->setFocusPolicy(Qt::ClickFocus);
    m_summary = new QLineEdit(this);
    m_summary->setMaxLength(100);
    if (!m_config.amountCaption.isEmpty())
        m_amount = new NumberBox(2, 12, amountFormat(), this);
    if (!m_config.collectionDateCaption.isEmpty())
        m_collectionDate = new DateBox(this);

    // Three fields to a row: the code fields first, the amount after them (or among them
    // where the window places it), then the collection date.
    QList<QPair<QString, QWidget *>> fields;
    bool amountPlaced = false;
    for (const HeaderField &f : m_config.header) {
        auto *edit = new HeaderCodeEdit(m_conn, kindOf(f.slot), this);
        edit->setPicker(m_dialogs.codePicker);
        m_codes.insert(int(f.slot), edit);
        connect(edit, &HeaderCodeEdit::movedOn, this, [this, edit] { moveFocusFrom(edit); });
        fields << qMakePair(f.caption, static_cast<QWidget *>(edit));
        if (m_amount && m_config.amountAfter == f.slot) {
            fields << qMakePair(m_config.amountCaption, static_cast<QWidget *>(m_amount));
            amountPlaced = true;
        }
    }
    if (m_amount && !amountPlaced)
        fields << qMakePair(m_config.amountCaption, static_cast<QWidget *>(m_amount));
    if (m_collectionDate)
        fields << qMakePair(m_config.collectionDateCaption,
                            static_cast<QWidget *>(m_collectionDate));
    // Enter goes through the fields as they read on the screen; the date and the number,
    // filled already, are passed over.
    for (const auto &f : std::as_const(fields))
        m_entryOrder << f.second;
    m_entryOrder << m_summary;
    fields.insert(qMin(1, int(fields.size())), qMakePair(QStringLiteral("录入日期"),
                                                          static_cast<QWidget *>(m_date)));
    fields.insert(qMin(2, int(fields.size())), qMakePair(QStringLiteral("编号"),
                                                          static_cast<QWidget *>(m_number)));
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(label(fields[i].first), i / 3, (i % 3) * 2);
        grid->addWidget(fields[i].second, i / 3, (i % 3) * 2 + 1);
    }
    const int summaryRow = int(fields.size() + 2) / 3;
    grid->addWidget(label(QStringLiteral("说明")), summaryRow, 0);
    grid->addWidget(m_summary, summaryRow, 1, 1, 5);
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);
    static_cast<QVBoxLayout *>(layout())->addLayout(grid);

    for (QWidget *w : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_summary),
                       static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_collectionDate)}) {
        if (w)
            w->installEventFilter(this);
    }
    for (HeaderCodeEdit *edit : std::as_const(m_codes))
        edit->edit()->installEventFilter(this);

    // A cleared date becomes the business date.
    connect(m_date, &DateBox::valueEdited, this, [this] {
        if (m_date->isEmpty())
            m_date->setValue(core::shared().BusinessDate);
    });
    if (m_collectionDate) {
        connect(m_collectionDate, &DateBox::valueEdited, this, [this] {
            if (m_collectionDate->isEmpty())
                m_collectionDate->setValue(core::shared().BusinessDate);
        });
    }
}

void DocumentFrame::buildButtons()
{
    m_buttonBar = new QHBoxLayout;
    auto add = [this](const QString &key, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        m_buttons.insert(key, b);
        m_buttonBar->addWidget(b);
        return b;
    };
    if (m_config.goodsLines) {
        connect(add(QStringLiteral("newLine"), QStringLiteral("新增商品明细")),
                &QPushButton::clicked, this, &DocumentFrame::newLine);
        connect(add(QStringLiteral("deleteLine"), QStringLiteral("删除商品明细")),
                &QPushButton::clicked, this, &DocumentFrame::deleteLine);
    }
    m_buttonBar->addStretch();
    connect(add(QStringLiteral("hc"), m_config.order ? QStringLiteral("执行中止")
                                                     : QStringLiteral("红冲")),
            &QPushButton::clicked, this, [this] {
                if (m_config.order)
                    stopOrder();
                else
                    reverse();
            });
    connect(add(QStringLiteral("prev"), QStringLiteral("前一张")), &QPushButton::clicked, this,
            &DocumentFrame::previous);
    connect(add(QStringLiteral("next"), QStringLiteral("后一张")), &QPushButton::clicked, this,
            &DocumentFrame::next);
    connect(add(QStringLiteral("config"), QStringLiteral("配置")), &QPushButton::clicked, this,
            &DocumentFrame::configureColumns);
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (b.place == ButtonPlace::BeforePrint)
            add(b.key, b.text);
    }
    connect(add(QStringLiteral("print"), QStringLiteral("打印(&P)")), &QPushButton::clicked,
            this, &DocumentFrame::print);
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (b.place == ButtonPlace::AfterPrint)
            add(b.key, b.text);
    }
    connect(add(QStringLiteral("save"), QStringLiteral("保存(&S)")), &QPushButton::clicked, this,
            [this] { save(); });
    connect(add(QStringLiteral("exit"), QStringLiteral("退出(&Q)")), &QPushButton::clicked,
            this, &DocumentFrame::exitWindow);
}

int DocumentFrame::exec()
{
    if (!m_opened && !openFromShared())
        return QDialog::Rejected;
    return QDialog::exec();
}

void DocumentFrame::setVisible(bool visible)
{
    if (visible && !m_opened && !openFromShared())
        return;
    QDialog::setVisible(visible);
}

void DocumentFrame::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeStamps();
}

void DocumentFrame::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeStamps();
}

// The stamps sit at the top right, beside the title.
void DocumentFrame::placeStamps()
{
    if (!m_reversedStamp)
        return;
    const int x = width() - m_reversedStamp->width() - 24;
    m_reversedStamp->move(x, 8);
    m_reversalStamp->move(x - 10, 8);
}

bool DocumentFrame::openFromShared()
{
    takeOpeningState();
    const core::SharedState &s = core::shared();
    m_mode = core::documentOpenMode(s.OpenMode).value_or(core::OpenNew);
    bool ok = false;
    const int type = s.Param1.toInt(&ok);
    const auto *info = m_config.order ? nullptr : core::documentTypeInfo(m_config.djlx);
    // A window serving several types takes its type from Param1.
    if (ok && info && !info->param1.isEmpty() && core::documentTypeInfo(type)
        && core::documentTypeInfo(type)->entryForm == info->entryForm) {
        m_doc.header.djlx = type;
    }
    m_opened = true;
    try {
        applyLayout();
        if (m_mode == core::OpenNew)
            startNew();
        else if (!showSaved(s.OpenId))
            m_opened = false;
        if (m_opened)
            applyMode();
    } catch (const db::DbError &e) {
        m_opened = false;
        masterdata::forms::showDbError(e);
    }
    if (m_opened)
        focusPartner();
    return m_opened;
}

int DocumentFrame::columnLayout() const
{
    const auto *info = m_config.order ? nullptr : core::documentTypeInfo(djlx());
    return info && info->layout && !m_config.ownLayout ? *info->layout : m_config.layout;
}

QString DocumentFrame::reportKey() const
{
    const auto *info = m_config.order ? nullptr : core::documentTypeInfo(djlx());
    return info ? info->reportKey : m_config.reportKey;
}

bool DocumentFrame::entryOpen() const
{
    // An order opened only to be looked at (OpenMode 3) stays as it is.
    return m_mode == core::OpenNew
        || (m_config.order && m_mode == core::OpenSaved && orderEditable(m_doc.header));
}

void DocumentFrame::applyLayout()
{
    const int layout = columnLayout();
    db::Rows q = m_conn.exec(
        QStringLiteral("SELECT zdlm, xsbz FROM lpz WHERE djlx = ? AND xtbz = 0 ORDER BY hh"),
        {layout});
    while (q.next()) {
        const int c = m_model->columnOf(q.value(0).toString().trimmed());
        if (c >= 0)
            m_grid->setColumnHidden(c, q.value(1).toInt() == 0);
    }
}

void DocumentFrame::applyMode()
{
    const bool isNew = m_mode == core::OpenNew;
    for (const char *key : {"prev", "next"})
        m_buttons.value(QLatin1String(key))->setEnabled(!isNew);
    m_buttons.value(QStringLiteral("save"))->setEnabled(isNew);
    m_buttons.value(QStringLiteral("config"))->setEnabled(isNew || m_config.order);
    const bool editable = entryOpen();
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (QPushButton *button = m_buttons.value(b.key)) {
            button->setEnabled(b.mode == ButtonMode::Always
                               || (b.mode == ButtonMode::NewOnly) == isNew);
        }
    }
    updateStandingButtons();
    for (const char *key : {"newLine", "deleteLine"}) {
        if (QPushButton *b = m_buttons.value(QLatin1String(key)))
            b->setVisible(isNew);
    }
    for (HeaderCodeEdit *edit : std::as_const(m_codes))
        edit->setEditable(editable);
    markRequiredFields();
    m_date->setReadOnly(!editable);
    if (m_collectionDate)
        m_collectionDate->setReadOnly(!editable);
    if (m_amount)
        m_amount->setReadOnly(!editable);
    m_summary->setReadOnly(!editable);
    m_model->setEditable(editable);
    m_grid->setContextMenuPolicy(isNew ? Qt::ActionsContextMenu : Qt::NoContextMenu);
    if (isNew && m_config.goodsLines && m_grid->actions().isEmpty()) {
        auto *add = new QAction(QStringLiteral("新增商品明细"), m_grid);
        auto *del = new QAction(QStringLiteral("删除商品明细"), m_grid);
        connect(add, &QAction::triggered, this, &DocumentFrame::newLine);
        connect(del, &QAction::triggered, this, &DocumentFrame::deleteLine);
        m_grid->addActions({add, del});
    }
    updateReverseButton();
    modeApplied();
}

bool DocumentFrame::rightToReverse() const
{
    // A saved document reaches a window in mode 2 from the business-document query (or a
    // window it opened), whose right also allows the reversal.
    return reversalAllowed(m_doc.header, m_mode, core::dm1().rights(), DocumentQueryRight);
}

void DocumentFrame::updateStandingButtons()
{
    const bool standing = m_mode != core::OpenNew && !m_doc.header.hcbz && !m_imported;
    for (const FrameButton &b : std::as_const(m_config.buttons)) {
        if (QPushButton *button = m_buttons.value(b.key); button
            && b.mode == ButtonMode::SavedStanding)
            button->setEnabled(standing);
    }
}

void DocumentFrame::updateReverseButton()
{
    const bool saved = m_mode != core::OpenNew && m_doc.header.id > 0;
    const QString origin =
        saved && !m_config.order ? documentOrigin(m_conn, m_doc.header.id) : QString();
    m_imported = !origin.isEmpty();
    m_originLine->setText(m_imported ? QStringLiteral("来源: %1  (收银台的单据, 没有在本账套记账)")
                                           .arg(origin)
                                     : QString());
    m_originLine->setVisible(m_imported);
    m_buttons.value(QStringLiteral("hc"))->setEnabled(
        saved && !m_imported && (m_config.order ? m_mode == core::OpenSaved && !orderComplete(m_doc.header)
                                 : rightToReverse()));
    updateStandingButtons();
    showStamps();
}

void DocumentFrame::showStamps()
{
    if (m_config.order) {
        const bool complete = orderComplete(m_doc.header);
        m_reversedStamp->setText(complete ? QStringLiteral("已完成") : QStringLiteral("已执行"));
        m_reversedStamp->setVisible(m_mode != core::OpenNew
                                    && (complete || orderTakenOver(m_doc.header)));
        m_reversalStamp->hide();
        m_reversedStamp->raise();
        return;
    }
    m_reversalStamp->setVisible(m_mode != core::OpenNew && m_doc.header.isReversal());
    m_reversedStamp->setVisible(m_mode != core::OpenNew && m_doc.header.isReversed());
    m_reversedStamp->raise();
    m_reversalStamp->raise();
}

void DocumentFrame::startNew()
{
    DocumentService service(m_conn, settings());
    const int type = djlx();
    m_doc = m_config.order ? service.newOrder(type) : service.newDocument(type);
    m_doc.header.djlx = type;
    // The first account and the first warehouse are the defaults of a new document.
    core::DataModule dm(&m_conn);
    QString code;
    QString name;
    if (!m_config.order && dm.GetFirstCashAccount(code, name))
        m_doc.header.xjyhbm = code;
    if (!m_config.order && dm.GetFirstWarehouse(code, name))
        m_doc.header.ckbm = code;
    newHeaderDefaults(m_doc.header);
    m_savedId = 0;
    documentReplaced();
    m_model->reload();
    m_model->padBlankLines(m_config.blankLines);
    showHeader();
    setWindowTitle(QStringLiteral("制单：") + core::shared().OperatorName);
    showStamps();
    m_grid->setCurrentIndex(m_model->index(0, m_grid->firstColumn()));
}

bool DocumentFrame::showSaved(qint64 id)
{
    DocumentService service(m_conn, settings());
    std::optional<Document> loaded = m_config.order ? service.loadOrder(id) : service.load(id);
    if (!loaded) {
        core::ShowInfo(m_config.order ? OrderMissingMessage : DocumentMissingMessage);
        return false;
    }
    m_doc = std::move(*loaded);
    if (m_config.order) {
        // A zero price or discount of a saved order's line takes its defaults as a line
        // entered now would; that alone is no change of the order.
        const QString priceFormat = settings().priceFormat;
        for (DocumentLine &line : m_doc.lines) {
            if (line.isBlank() || (line.dj != 0 && line.zk != 0))
                continue;
            if (line.dj == 0 && core::LookupGoods(m_conn, line.spbm, QStringLiteral("bm")))
                applyPriceDefault(line);
            if (line.zk == 0)
                line.zk = 1;
            recalcLine(line, priceFormat);
        }
        m_loaded = m_doc;
    }
    documentReplaced();
    m_model->reload();
    m_model->padBlankLines(m_config.blankLines);
    showHeader();
    setWindowTitle(QStringLiteral("制单：") + m_doc.header.zdr);
    applyLayout();
    revealSavedColumns();
    if (m_opened && m_config.order)
        applyMode();
    else if (m_opened)
        updateReverseButton();
    m_grid->setCurrentIndex(m_model->index(0, m_grid->firstColumn()));
    return true;
}

void DocumentFrame::revealSavedColumns()
{
    const ColumnFlags reveal = columnsToReveal(m_doc.lines);
    const QStringList discount{"zk", "zkdj", "zkje"};
    const QStringList tax{"sll", "sj", "hsdj", "hsje"};
    for (const auto &[shown, fields] : {std::pair{reveal.discountShown, discount},
                                        std::pair{reveal.taxShown, tax}}) {
        if (!shown)
            continue;
        for (const QString &f : fields) {
            const int c = m_model->columnOf(f);
            if (c >= 0)
                m_grid->setColumnHidden(c, false);
        }
    }
}

void DocumentFrame::showHeader()
{
    const DocumentHeader &h = m_doc.header;
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it) {
        QString scratch;
        it.value()->setCode(headerCode(m_doc.header, HeaderSlot(it.key()), scratch));
    }
    m_date->setValue(h.rq);
    m_number->setText(h.djbh);
    m_summary->setText(h.zy);
    if (m_amount)
        m_amount->setValue(m_config.amountIsTotal ? h.je : h.sfje);
    if (m_collectionDate)
        m_collectionDate->setValue(h.dateExtra(m_config.collectionDateColumn));
}

void DocumentFrame::readHeader()
{
    DocumentHeader &h = m_doc.header;
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it) {
        const HeaderSlot slot = HeaderSlot(it.key());
        if (slot == HeaderSlot::SecondWarehouse || slot == HeaderSlot::SecondAccount) {
            h.extra.insert(QStringLiteral("ckbm2"), it.value()->code());
            continue;
        }
        QString scratch;
        headerCode(h, slot, scratch) = it.value()->code();
    }
    h.rq = m_date->value().isValid() ? m_date->value() : core::shared().BusinessDate;
    h.zy = m_summary->text();
    if (m_amount)
        (m_config.amountIsTotal ? h.je : h.sfje) = m_amount->value();
    if (m_collectionDate) {
        const QDate skrq = m_collectionDate->value();
        h.extra.insert(m_config.collectionDateColumn,
                       skrq.isValid() ? skrq : core::shared().BusinessDate);
    }
}

void DocumentFrame::focusPartner()
{
    HeaderCodeEdit *first = m_config.header.isEmpty() ? nullptr
                                                      : headerEdit(m_config.header[0].slot);
    if (m_mode == core::OpenNew && first)
        first->setFocus();
    else
        linesFocus()->setFocus();
}

// Where Enter in a header field goes: through every header field in the order the
// window shows them, department and handler included whether or not they must be filled
// (an empty one the document does not require is passed with Enter alone), the summary
// last, then into the lines. The date goes to the summary.
void DocumentFrame::moveFocusFrom(QWidget *from)
{
    QWidget *to = linesFocus();
    if (from == m_date) {
        to = m_summary;
    } else {
        const qsizetype at = m_entryOrder.indexOf(from);
        if (at >= 0 && at + 1 < m_entryOrder.size())
            to = m_entryOrder.at(at + 1);
    }
    // As Tab does: a box entered this way has its text selected, so typing replaces it.
    to->setFocus(Qt::TabFocusReason);
}

void DocumentFrame::markRequiredFields()
{
    const DocumentPolicy *policy = savingPolicy();
    if (!policy)
        policy = m_config.order ? orderPolicy(djlx()) : policyFor(djlx());
    const DocumentSettings s = settings();
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it) {
        Field field = Field::None;
        switch (HeaderSlot(it.key())) {
        case HeaderSlot::Partner: field = Field::Partner; break;
        case HeaderSlot::Warehouse: field = Field::Warehouse; break;
        case HeaderSlot::SecondWarehouse:
        case HeaderSlot::SecondAccount: field = Field::SecondWarehouse; break;
        case HeaderSlot::Department: field = Field::Department; break;
        case HeaderSlot::Handler: field = Field::Handler; break;
        case HeaderSlot::Account: field = Field::Account; break;
        }
        it.value()->setRequired(policy && policy->requiresField(field, s));
    }
}

void DocumentFrame::focusField(Field field, int line)
{
    QWidget *to = nullptr;
    switch (field) {
    case Field::Date: to = m_date; break;
    case Field::Partner: to = headerEdit(HeaderSlot::Partner); break;
    case Field::Warehouse: to = headerEdit(HeaderSlot::Warehouse); break;
    case Field::SecondWarehouse:
        to = headerEdit(HeaderSlot::SecondWarehouse) ? headerEdit(HeaderSlot::SecondWarehouse)
                                                     : headerEdit(HeaderSlot::SecondAccount);
        break;
    case Field::Department: to = headerEdit(HeaderSlot::Department); break;
    case Field::Handler: to = headerEdit(HeaderSlot::Handler); break;
    case Field::Account: to = headerEdit(HeaderSlot::Account); break;
    case Field::Amount: to = m_amount; break;
    case Field::CollectionDate: to = m_collectionDate; break;
    case Field::Summary: to = m_summary; break;
    case Field::Lines:
        if (line >= 0 && focusLine(line))
            return;
        to = m_grid;
        if (line >= 0 && line < m_model->rowCount())
            m_grid->setCurrentIndex(m_model->index(line, m_grid->firstColumn()));
        break;
    case Field::None: break;
    }
    // As Enter moves on: the box's text is selected, so the correction replaces it.
    if (to)
        to->setFocus(Qt::TabFocusReason);
}

bool DocumentFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F2 && m_config.memberCard && watched != m_number
            && (watched != m_date || m_config.memberCardFromDate)) {
            enterMemberCard();
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        QWidget *w = qobject_cast<QWidget *>(watched);
        if (enter && w && (w == m_summary || w == m_amount || w == m_collectionDate
                           || w == m_date || (m_date && w->parent() == m_date))) {
            moveFocusFrom(w);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DocumentFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        exitWindow();
        return;
    }
    // Enter presses the focused button, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()); b && b->isEnabled()) {
            b->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

QWidget *DocumentFrame::linesFocus() const
{
    if (m_config.lines)
        return m_grid;
    // Without lines the entry ends on 保存 (on 退出 where nothing can be saved).
    QPushButton *save = m_buttons.value(QStringLiteral("save"));
    return save && save->isEnabled() ? save : m_buttons.value(QStringLiteral("exit"));
}

int DocumentFrame::currentRow() const
{
    const QModelIndex cur = m_grid->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

} // namespace documents::forms
