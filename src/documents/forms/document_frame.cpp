// The document frame's controls, its dialogs, and the keys and focus of its header.

#include "documents/forms/document_frame.h"

#include "core/document_types.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "documents/document_policy.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/member_card_entry_dialog.h"
#include "documents/line_arithmetic.h"
#include "documents/order_policies.h"
#include "masterdata/forms/form_support.h"
#include "ui/date_box.h"
#include "ui/typed_entry.h"
#include "masterdata/forms/goods_picker.h"
#include "ui/column_settings_dialog.h"
#include "ui/date_box.h"
#include "ui/print_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

namespace {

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
    if (m_header)
        m_header->setPicker(m_dialogs.codePicker);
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
    m_header = std::make_unique<DocumentHeaderFields>(m_conn, m_config, m_dialogs.codePicker, this);
    for (HeaderCodeEdit *edit : std::as_const(m_header->edits()))
        connect(edit, &HeaderCodeEdit::movedOn, this, [this, edit] { moveFocusFrom(edit); });
    static_cast<QVBoxLayout *>(layout())->addLayout(m_header->grid());
    for (QWidget *w : m_header->watchedBoxes())
        w->installEventFilter(this);
}

void DocumentFrame::showHeader()
{
    m_header->show(m_doc.header);
}

void DocumentFrame::readHeader()
{
    m_header->read(m_doc.header);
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
// window shows them (an empty one the document does not require is passed with Enter
// alone), then into the lines.
void DocumentFrame::moveFocusFrom(QWidget *from)
{
    QWidget *to = m_header->nextAfter(from);
    if (!to)
        to = linesFocus();
    // As Tab does: a box entered this way has its text selected, so typing replaces it.
    to->setFocus(Qt::TabFocusReason);
}

void DocumentFrame::markRequiredFields()
{
    const DocumentPolicy *policy = savingPolicy();
    if (!policy)
        policy = m_config.order ? orderPolicy(djlx()) : policyFor(djlx());
    m_header->markRequired(policy, settings());
}

void DocumentFrame::focusField(Field field, int line)
{
    QWidget *to = m_header->boxOf(field);
    if (field == Field::Lines) {
        if (line >= 0 && focusLine(line))
            return;
        to = m_grid;
        if (line >= 0 && line < m_model->rowCount())
            m_grid->setCurrentIndex(m_model->index(line, m_grid->firstColumn()));
    }
    // As Enter moves on: the box's text is selected, so the correction replaces it.
    if (to)
        to->setFocus(Qt::TabFocusReason);
}

bool DocumentFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F2 && m_config.memberCard && watched != numberEdit()
            && (watched != dateBox() || m_config.memberCardFromDate)) {
            enterMemberCard();
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        QWidget *w = qobject_cast<QWidget *>(watched);
        if (enter && m_header->movesOnEnter(w)) {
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
