/*
 * Builds the goods editor dialog, a grid of boxes for one goods row that is loaded from and saved
 * through GoodsStore. EditorState tracks the mode, the code as read, the chosen category and
 * whether anything is pending. showGoods fills the boxes with EditorState::loading set, so their
 * change signals, all routed to markModified, do not count as edits. typedGoods reads the boxes
 * back and carries gzbz and qckcsl, which have no boxes, over from the last row shown. Saving goes
 * through saveEditorRow with m_read as the base row, and rereadEditorRow lays the typed changes
 * over a fresh read. The no-stock box and the category picker change the code and the category
 * outside the ordinary box signals.
 */
#include "masterdata/forms/goods_editor.h"

#include "core/message_boxes.h"
#include "core/balance_postings.h"
#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/editor_support.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/forms/tree_master_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

QLineEdit *textBox(const QString &column, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    // The maximum length is the column's width in the spbm table; a width of 0 or less sets none.
    const int width = columnWidth(QStringLiteral("spbm"), column);
    if (width > 0)
        e->setMaxLength(width);
    return e;
}

NumberBox *priceBox(QWidget *parent)
{
    // All four price boxes share these settings.
    return new NumberBox(6, 12, core::FormatQuantity, parent);
}

NumberBox *wholeBox(int digits, QWidget *parent)
{
    return new NumberBox(0, digits, QStringLiteral("#"), parent);
}

} // namespace

Tspbm1::Tspbm1(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_store(conn)
    , m_conn(conn)
    , m_state(editorModeOf(core::shared().OpenMode))
    , m_code(textBox(QStringLiteral("spbm"), this))
    , m_shortName(textBox(QStringLiteral("spjc"), this))
    , m_name(textBox(QStringLiteral("spmc"), this))
    , m_unit(new QComboBox(this))
    , m_model(textBox(QStringLiteral("spxh"), this))
    , m_spec(textBox(QStringLiteral("spgg"), this))
    , m_origin(textBox(QStringLiteral("spcd"), this))
    , m_price1(priceBox(this))
    , m_price2(priceBox(this))
    , m_price3(priceBox(this))
    , m_retail(priceBox(this))
    , m_category(new QLineEdit(this))
    , m_categoryButton(new QToolButton(this))
    , m_costMethod(new QComboBox(this))
    , m_barcode(textBox(QStringLiteral("sptm"), this))
    , m_shelfLife(wholeBox(4, this))
    , m_upper(wholeBox(9, this))
    , m_lower(wholeBox(9, this))
    , m_note(textBox(QStringLiteral("bz"), this))
    , m_inactive(new QCheckBox(QStringLiteral("非使用中"), this))
    , m_noStock(new QCheckBox(QStringLiteral("此商品不计库存"), this))
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("商品资料编辑"));
    buildForm();

    const bool viewing = m_state.mode == EditorMode::View;
    try {
        const QStringList units = m_store.units();
        // Filled before any row is shown; the unit box is editable, so a unit missing from the
        // list still shows through setEditText.
        m_unit->addItems(units);
        if (m_state.mode == EditorMode::Add) {
            startNew();
        } else {
            // In edit and view mode the row's code comes from the shared Param1, not from a
            // constructor argument.
            m_state.oldCode = core::shared().Param1;
            const std::optional<GoodsItem> goods = m_store.read(m_state.oldCode);
            if (goods) {
                m_read = *goods;
                showGoods(*goods, m_store.categoryName(goods->fl));
                const bool used = m_store.isInUse(m_state.oldCode);
                // A code in use cannot be changed, and neither can its no-stock kind, because
                // changing the kind changes the code.
                m_code->setEnabled(!used);
                m_noStock->setEnabled(!used && !viewing);
            } else {
                // Nothing to edit: the boxes stay empty and nothing can be saved.
                m_state.mode = EditorMode::View;
            }
        }
    } catch (const db::DbError &e) {
        // A failed read leaves the boxes filled only as far as they got; the view checks below
        // still run.
        showDbError(e);
    }
    // View mode, whether the editor opened in it or the row was missing, turns off saving and the
    // no-stock box.
    if (m_state.mode == EditorMode::View) {
        m_add->setEnabled(false);
        m_ok->setEnabled(false);
        m_noStock->setEnabled(false);
    }
}

void Tspbm1::buildForm()
{
    m_unit->setEditable(true);
    // Typed units are not added to the list; typedGoods still reads the typed text through
    // currentText.
    m_unit->setInsertPolicy(QComboBox::NoInsert);
    m_unit->lineEdit()->setMaxLength(columnWidth(QStringLiteral("spbm"), QStringLiteral("jbdw")));
    // Read-only: only chooseCategory changes it, together with m_state.categoryCode.
    m_category->setReadOnly(true);
    m_categoryButton->setText(QStringLiteral("..."));
    m_costMethod->addItems({CostMovingAverage, CostSpecifiedBatch});

    // Keys are the lowercased column names that showRefusal looks up; the no-stock box has no
    // entry.
    m_boxes = {{QStringLiteral("spbm"), m_code},        {QStringLiteral("spjc"), m_shortName},
               {QStringLiteral("spmc"), m_name},        {QStringLiteral("jbdw"), m_unit},
               {QStringLiteral("spxh"), m_model},       {QStringLiteral("spgg"), m_spec},
               {QStringLiteral("spcd"), m_origin},      {QStringLiteral("ysj1"), m_price1},
               {QStringLiteral("ysj2"), m_price2},      {QStringLiteral("ysj3"), m_price3},
               {QStringLiteral("lsj"), m_retail},       {QStringLiteral("fl"), m_category},
               {QStringLiteral("cbsf"), m_costMethod},  {QStringLiteral("sptm"), m_barcode},
               {QStringLiteral("bzq"), m_shelfLife},    {QStringLiteral("kcsx"), m_upper},
               {QStringLiteral("kcxx"), m_lower},       {QStringLiteral("bz"), m_note},
               {QStringLiteral("zz"), m_inactive}};

    auto *grid = new QGridLayout;
    // Each form column takes two grid columns, the label at col*2 and the box at col*2+1; for
    // example, col 1 puts the label in 2 and the box in 3.
    const auto place = [this, grid](int row, int col, const char *label, QWidget *w) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
    };
    auto *categoryRow = new QWidget(this);
    auto *categoryLayout = new QHBoxLayout(categoryRow);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    categoryLayout->addWidget(m_category, 1);
    categoryLayout->addWidget(m_categoryButton);

    place(0, 0, "商品编码", m_code);
    place(0, 1, "简称", m_shortName);
    place(1, 0, "商品名称", m_name);
    place(1, 1, "基本单位", m_unit);
    place(2, 0, "商品型号", m_model);
    place(2, 1, "商品规格", m_spec);
    place(3, 0, "产地", m_origin);
    place(3, 1, "商品类别", categoryRow);
    place(4, 0, "预售价1", m_price1);
    place(4, 1, "预售价2", m_price2);
    place(5, 0, "预售价3", m_price3);
    place(5, 1, "零售价", m_retail);
    place(6, 0, "成本算法", m_costMethod);
    place(6, 1, "商品条码", m_barcode);
    place(7, 0, "保质期", m_shelfLife);
    place(7, 1, "备注", m_note);
    place(8, 0, "库存上限", m_upper);
    place(8, 1, "库存下限", m_lower);
    // The check boxes sit unlabelled in the box columns, 1 and 3.
    grid->addWidget(m_inactive, 9, 1);
    grid->addWidget(m_noStock, 9, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_add, m_ok, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Enter moves on; it stops in the barcode box, so that a scanner's Enter stays there.
    new EnterChain({m_code, m_shortName, m_name, m_unit, m_model, m_spec, m_origin, m_price1,
                    m_price2, m_category, m_price3, m_retail, m_costMethod, m_barcode},
                   this);
    // A separate chain runs from shelf life to 增加; the barcode box belongs to neither chain's
    // continuation.
    new EnterChain({m_shelfLife, m_upper, m_lower, m_note, m_add}, this);

    // The casts put everything into one list of QLineEdit pointers; a static_cast of a pointer
    // compiles only because NumberBox derives from QLineEdit.
    for (QLineEdit *e : {static_cast<QLineEdit *>(m_code), m_shortName, m_name, m_model, m_spec,
                         m_origin, static_cast<QLineEdit *>(m_price1),
                         static_cast<QLineEdit *>(m_price2), static_cast<QLineEdit *>(m_price3),
                         static_cast<QLineEdit *>(m_retail), m_barcode,
                         static_cast<QLineEdit *>(m_shelfLife), static_cast<QLineEdit *>(m_upper),
                         static_cast<QLineEdit *>(m_lower), m_note}) {
        connect(e, &QLineEdit::textChanged, this, &Tspbm1::markModified);
    }
    connect(m_unit, &QComboBox::currentTextChanged, this, &Tspbm1::markModified);
    connect(m_costMethod, &QComboBox::currentTextChanged, this, &Tspbm1::markModified);
    connect(m_inactive, &QCheckBox::toggled, this, &Tspbm1::markModified);
    // clicked, not toggled, so setChecked in showGoods never runs the code change.
    connect(m_noStock, &QCheckBox::clicked, this, &Tspbm1::noStockClicked);
    // Watched so that a cost-method box left empty takes the default method when it loses focus.
    m_costMethod->installEventFilter(this);

    connect(m_categoryButton, &QToolButton::clicked, this, &Tspbm1::chooseCategory);
    connect(m_add, &QPushButton::clicked, this, &Tspbm1::addGoods);
    connect(m_ok, &QPushButton::clicked, this, &Tspbm1::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

NumberBox *Tspbm1::numberBox(const QString &column) const
{
    // qobject_cast gives null when the box for the column is not a NumberBox.
    return qobject_cast<NumberBox *>(box(column));
}

void Tspbm1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus starts in the name box, not the code box.
    m_name->setFocus();
}

bool Tspbm1::eventFilter(QObject *watched, QEvent *event)
{
    // A cost-method box left without a method takes the default one.
    if (watched == m_costMethod && event->type() == QEvent::FocusOut
        && m_costMethod->currentText().isEmpty()) {
        setCostMethod(core::shared().DefaultCostMethod);
    }
    return QDialog::eventFilter(watched, event);
}

void Tspbm1::markModified()
{
    m_state.markModified();
}

void Tspbm1::setCostMethod(const QString &method)
{
    // Matched by text; a method not in the list gives index -1, which leaves the box empty.
    m_costMethod->setCurrentIndex(m_costMethod->findText(method));
}

void Tspbm1::startNew()
{
    QString categoryName;
    // The store builds the new row from the shared default group and cost method and also returns
    // its category name.
    const GoodsItem goods = m_store.newGoods(core::shared().DefaultGroupCode,
                                             core::shared().DefaultCostMethod, &categoryName);
    // beginNew runs before showGoods; showGoods then clears modified, so the new row is pending
    // only through isNew.
    m_state.beginNew();
    showGoods(goods, categoryName);
    // Turned on again, because the previous row may have had a code in use.
    m_code->setEnabled(true);
    m_noStock->setEnabled(true);
}

void Tspbm1::showGoods(const GoodsItem &g, const QString &categoryName)
{
    m_state.loading = true;
    m_code->setText(g.spbm);
    m_shortName->setText(g.spjc);
    m_name->setText(g.spmc);
    m_unit->setEditText(g.jbdw);
    m_model->setText(g.spxh);
    m_spec->setText(g.spgg);
    m_origin->setText(g.spcd);
    m_price1->setValue(g.ysj1);
    m_price2->setValue(g.ysj2);
    m_price3->setValue(g.ysj3);
    m_retail->setValue(g.lsj);
    setCostMethod(g.cbsf);
    m_barcode->setText(g.sptm);
    m_shelfLife->setValue(g.BZQ);
    m_upper->setValue(g.kcsx);
    m_lower->setValue(g.kcxx);
    m_note->setText(g.bz);
    m_inactive->setChecked(g.zz);
    m_state.categoryCode = g.fl;
    m_category->setText(categoryName);
    // Kept for typedGoods; no box shows them.
    m_gzbz = g.gzbz;
    m_qckcsl = g.qckcsl;
    // Set for each row shown, so a lock on the previous row does not carry over.
    m_costMethod->setEnabled(!costMethodLocked(g));
    // The box shows the kind of the goods; only a click changes its code.
    m_noStock->setChecked(core::IsNoStockGoodsCode(g.spbm));
    m_state.loading = false;
    m_state.modified = false;
}

GoodsItem Tspbm1::typedGoods() const
{
    GoodsItem g;
    g.spbm = m_code->text();
    g.spjc = m_shortName->text();
    g.spmc = m_name->text();
    g.jbdw = m_unit->currentText();
    g.spxh = m_model->text();
    g.spgg = m_spec->text();
    g.spcd = m_origin->text();
    g.ysj1 = m_price1->value();
    g.ysj2 = m_price2->value();
    g.ysj3 = m_price3->value();
    g.lsj = m_retail->value();
    g.cbsf = m_costMethod->currentText();
    g.sptm = m_barcode->text();
    g.BZQ = int(m_shelfLife->value());
    g.kcsx = int(m_upper->value());
    g.kcxx = int(m_lower->value());
    g.bz = m_note->text();
    g.zz = m_inactive->isChecked();
    g.fl = m_state.categoryCode;
    g.gzbz = m_gzbz;
    g.qckcsl = m_qckcsl;
    return g;
}

void Tspbm1::noStockClicked(bool checked)
{
    std::optional<QString> code;
    try {
        // A new row passes '' as its old code; `checked` asks for the no-stock kind, and an empty
        // answer refuses the change.
        code = m_store.codeForKind(m_state.isNew ? QString() : m_state.oldCode, checked);
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // No code, whether refused or lost to a database error, undoes the click; signals are blocked
    // while the check is put back.
    if (!code) {
        const QSignalBlocker blocker(m_noStock);
        m_noStock->setChecked(!checked);
        return;
    }
    m_code->setText(*code);
    // Set explicitly, so that a change of kind always counts as an edit.
    m_state.modified = true;
}

void Tspbm1::chooseCategory()
{
    // pickCategory sets the name box and categoryCode itself; the editor only marks the row
    // modified when a category was chosen.
    if (pickCategory(m_category, m_state.categoryCode, [this] { runCategoryPicker(); }))
        m_state.modified = true;
}

void Tspbm1::runCategoryPicker()
{
    Tflbmcx picker(m_conn, this);
    picker.exec();
}

bool Tspbm1::save()
{
    // saveEditorRow checks the typed entries, writes, and handles a refusal, a changed row and a
    // database error; the lambdas supply this editor's row, display and reread.
    return saveEditorRow(
        m_state, m_boxes,
        [this] { return m_store.save(m_state.mode, typedGoods(), m_read); },
        [this](const QString &code) {
            m_code->setText(code);
            // A barcode of spaces only is cleared, so m_read and the box hold ''; for example, "
            // " becomes "".
            if (m_barcode->text().trimmed().isEmpty())
                m_barcode->clear();
            // The row now shown becomes the base that the next save compares against.
            m_read = typedGoods();
        },
        [this] { reread(); });
}

void Tspbm1::reread()
{
    rereadEditorRow([this] { return m_store.read(m_state.oldCode); },
                    [this](const GoodsItem &fresh) {
                        // The changes typed since m_read are laid over the fresh row, and the
                        // category name is read again for the merged fl.
                        const GoodsItem shown =
                            GoodsStore::keepTypedChanges(m_read, typedGoods(), fresh);
                        showGoods(shown, m_store.categoryName(shown.fl));
                        m_read = fresh;
                        // Set after showGoods has cleared it, so 确定 still saves the kept input
                        // over the fresh row.
                        m_state.modified = true;
                    });
}

void Tspbm1::addGoods()
{
    // Pending means new or modified; a failed save keeps the current row on screen.
    if (m_state.pending() && !save())
        return;
    try {
        startNew();
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    m_name->setFocus();
}

void Tspbm1::confirm()
{
    // Closes accepted without saving when nothing is pending; otherwise it closes only after a
    // successful save.
    confirmEditor(*this, m_state.pending(), [this] { return save(); });
}

void Tspbm1::reject()
{
    // MayLeave is given modified rather than pending(); the dialog closes only when it answers
    // true.
    if (core::MayLeave(m_state.modified, [this] { return save(); }))
        QDialog::reject();
}

// The registered opener builds the editor, which takes its mode from OpenMode and its row from
// Param1 as they stand in shared state.
JXC_REGISTER_WINDOW(Tspbm1, showModal<Tspbm1>)

} // namespace masterdata::forms
