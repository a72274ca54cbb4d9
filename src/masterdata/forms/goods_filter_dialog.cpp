/*
 * Lets the user describe a set of goods and hands the result back through the shared state. Each
 * showing empties the six text boxes and sets the category back to "全部". The category comes from
 * the category picker, which reads Param1 and answers in DialogResult, Result1 and Result2;
 * clicking the category label clears it again. On 确定 the typed values become a GoodsFilter, which
 * is kept in the dialog and in one run-wide copy. Its two condition texts go to Result1 and
 * Result2, with DialogResult 1.
 */
#include "masterdata/forms/goods_filter_dialog.h"

#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/tree_master_windows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// Shown in the category box whenever no category is chosen; m_categoryCode is empty at the same
// time, so the code, not this text, decides the filter.
const QString All = QStringLiteral("全部");

// A function-local static, so every Tspbmgl of the run shares one filter; confirm overwrites it
// and lastFilter returns a copy.
GoodsFilter &lastAccepted()
{
    static GoodsFilter filter;
    return filter;
}

} // namespace

Tspbmgl::Tspbmgl(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_code(new QLineEdit(this))
    , m_barcode(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_spec(new QLineEdit(this))
    , m_model(new QLineEdit(this))
    , m_origin(new QLineEdit(this))
    , m_category(new QLineEdit(this))
    , m_categoryLabel(new QLabel(QStringLiteral("商品类别："), this))
    , m_categoryButton(new QToolButton(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("过滤条件"));
    m_category->setReadOnly(true);
    m_categoryButton->setText(QStringLiteral("..."));
    // The label doubles as a "clear category" control: eventFilter catches its mouse release.
    m_categoryLabel->installEventFilter(this);

    auto *grid = new QGridLayout;
    const QList<QPair<QString, QLineEdit *>> rows{
        {QStringLiteral("商品编码："), m_code},   {QStringLiteral("商品条码："), m_barcode},
        {QStringLiteral("商品名称："), m_name},   {QStringLiteral("商品规格："), m_spec},
        {QStringLiteral("商品型号："), m_model},  {QStringLiteral("商品产地："), m_origin},
    };
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first, this), i, 0);
        grid->addWidget(rows[i].second, i, 1, 1, 2);
    }
    grid->addWidget(m_categoryLabel, int(rows.size()), 0);
    grid->addWidget(m_category, int(rows.size()), 1);
    grid->addWidget(m_categoryButton, int(rows.size()), 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    new EnterChain({m_code, m_barcode, m_name, m_spec, m_model, m_origin, m_category, m_ok},
                   this);

    connect(m_ok, &QPushButton::clicked, this, &Tspbmgl::confirm);
    // DialogResult is set to 0 before rejecting, so a caller reading the shared state never takes
    // a cancelled dialog as accepted.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        core::shared().DialogResult = 0;
        reject();
    });
    connect(m_categoryButton, &QToolButton::clicked, this, &Tspbmgl::chooseCategory);
}

GoodsFilter Tspbmgl::lastFilter()
{
    return lastAccepted();
}

void Tspbmgl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reset on every showing, so closing the window without 确定 also leaves 0; the boxes are
    // cleared too, so earlier typing never carries into a new opening.
    core::shared().DialogResult = 0;
    for (QLineEdit *e : {m_code, m_barcode, m_name, m_spec, m_model, m_origin})
        e->clear();
    clearCategory();
    m_code->setFocus();
}

bool Tspbmgl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_categoryLabel && event->type() == QEvent::MouseButtonRelease) {
        clearCategory();
        // Returning true consumes the release after the category is cleared.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tspbmgl::clearCategory()
{
    m_categoryCode.clear();
    m_category->setText(All);
}

void Tspbmgl::confirm()
{
    GoodsFilter f;
    f.code = m_code->text();
    f.barcode = m_barcode->text();
    f.name = m_name->text();
    f.spec = m_spec->text();
    f.model = m_model->text();
    f.origin = m_origin->text();
    // The category is the picked code, empty for "全部", never the displayed name.
    f.category = m_categoryCode;
    m_filter = f;
    lastAccepted() = f;
    core::SharedState &s = core::shared();
    s.Result1 = f.text(GoodsFilter::Naming::Goods);
    s.Result2 = f.text(GoodsFilter::Naming::Aliased);
    // Callers such as Tspbm::filter test for exactly 1 before using the filter.
    s.DialogResult = 1;
    accept();
}

void Tspbmgl::runCategoryPicker()
{
    // The picker runs modally on the stack and talks back only through the shared state.
    Tflbmcx picker(m_conn, this);
    picker.exec();
}

void Tspbmgl::chooseCategory()
{
    core::SharedState &s = core::shared();
    // The picker gets the displayed text (a category name or "全部"), not the code.
    s.Param1 = m_category->text();
    runCategoryPicker();
    // Only a positive picker result replaces the code and name, so cancelling the picker keeps the
    // previous choice.
    if (s.DialogResult > 0) {
        m_categoryCode = s.Result1;
        m_category->setText(s.Result2);
    }
    // The picker's answer is not this dialog's.
    s.DialogResult = 0;
}

namespace {

void showGoodsFilter()
{
    // The registered entry opens the dialog on the account connection with no parent.
    Tspbmgl w(accountConnection());
    w.exec();
}

} // namespace

JXC_REGISTER_WINDOW(Tspbmgl, showGoodsFilter)

} // namespace masterdata::forms
