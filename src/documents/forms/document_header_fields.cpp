/*
 * Builds and runs the header part of a document window: one code editor per configured header
 * slot, plus boxes for the date, number and summary, and optional boxes for the amount and
 * collection date, laid out three to a row. show and showKnown push a DocumentHeader into the
 * boxes, and read pulls the values back. The second warehouse and the second account have no
 * header member and share the extra column `ckbm2`. setEditable, markRequired, boxOf and nextAfter
 * let the frame lock fields, flag the required ones, focus a field that failed its check and move
 * on with Enter. An empty date falls back to the shared BusinessDate, both when it is edited and
 * when it is read.
 */
#include "documents/forms/document_header_fields.h"

#include "core/shared_state.h"
#include "documents/document_policy.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/document_frame.h"
#include "masterdata/forms/number_box.h"
#include "ui/date_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPair>

namespace documents::forms {

using masterdata::forms::NumberBox;
using ui::DateBox;

namespace {

// These are the lookup kinds given to each code editor: both warehouse slots share "ckbm", and
// both account slots share "xjyhbm".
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

// Where the header keeps the code of a field; nullptr for the second warehouse and the
// second account, kept among its extra columns as `ckbm2`.
template<typename Header>
auto codeField(Header &h, HeaderSlot slot) -> decltype(&h.dwbm)
{
    switch (slot) {
    case HeaderSlot::Partner: return &h.dwbm;
    case HeaderSlot::Warehouse: return &h.ckbm;
    case HeaderSlot::Department: return &h.bmbm;
    case HeaderSlot::Handler: return &h.jsr;
    case HeaderSlot::Account: return &h.xjyhbm;
    case HeaderSlot::SecondWarehouse:
    case HeaderSlot::SecondAccount: return nullptr;
    }
    return nullptr;
}

} // namespace

DocumentHeaderFields::DocumentHeaderFields(db::Connection &conn, const FrameConfig &config,
                                           const CodePicker &picker, QWidget *window)
    : m_amountIsTotal(config.amountIsTotal)
    , m_collectionDateColumn(config.collectionDateColumn)
{
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(8);
    auto label = [window](const QString &text) {
        auto *l = new QLabel(text, window);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The date and collection-date boxes are created here, before the row layout below is built.
    m_date = new DateBox(window);
    m_number = new QLineEdit(window);
    m_number->setReadOnly(true);
    m_number->setFocusPolicy(Qt::ClickFocus);
    m_summary = new QLineEdit(window);
    m_summary->setMaxLength(100);
    // The amount box exists only with an amount caption, and the collection date only with its
    // caption; otherwise they stay null, and every later use checks for that.
    if (!config.amountCaption.isEmpty())
        m_amount = new NumberBox(2, 12, amountFormat(), window);
    if (!config.collectionDateCaption.isEmpty())
        m_collectionDate = new DateBox(window);

    // Three fields to a row: the code fields first, the amount after them (or among them
    // where the window places it), then the collection date.
    QList<QPair<QString, QWidget *>> fields;
    bool amountPlaced = false;
    for (const HeaderField &f : config.header) {
        auto *edit = new HeaderCodeEdit(conn, kindOf(f.slot), window);
        edit->setPicker(picker);
        m_codes.insert(int(f.slot), edit);
        fields << qMakePair(f.caption, static_cast<QWidget *>(edit));
        // When amountAfter names a slot, the amount follows that slot's editor; otherwise it is
        // added after all the code fields.
        if (m_amount && config.amountAfter == f.slot) {
            fields << qMakePair(config.amountCaption, static_cast<QWidget *>(m_amount));
            amountPlaced = true;
        }
    }
    if (m_amount && !amountPlaced)
        fields << qMakePair(config.amountCaption, static_cast<QWidget *>(m_amount));
    if (m_collectionDate)
        fields << qMakePair(config.collectionDateCaption,
                            static_cast<QWidget *>(m_collectionDate));
    // Enter goes through the fields as they read on the screen; the date and the number,
    // filled already, are passed over.
    for (const auto &f : std::as_const(fields))
        m_entryOrder << f.second;
    m_entryOrder << m_summary;
    // The date and the number are inserted after the entry order is taken, so they appear in the
    // grid but Enter skips them; qMin keeps the index valid for short lists. Example: Partner,
    // Warehouse, Handler and amount lay out as Partner, date and number in row 0, then Warehouse,
    // Handler and amount in row 1.
    fields.insert(qMin(1, int(fields.size())), qMakePair(QStringLiteral("录入日期"),
                                                          static_cast<QWidget *>(m_date)));
    fields.insert(qMin(2, int(fields.size())), qMakePair(QStringLiteral("编号"),
                                                          static_cast<QWidget *>(m_number)));
    // Each field takes a label in an even column and its box in the next odd one.
    for (int i = 0; i < fields.size(); ++i) {
        m_grid->addWidget(label(fields[i].first), i / 3, (i % 3) * 2);
        m_grid->addWidget(fields[i].second, i / 3, (i % 3) * 2 + 1);
    }
    // This is the row count rounded up: 6 fields give 8 / 3 = 2, and 7 give 3. The summary spans
    // the five columns after its label.
    const int summaryRow = int(fields.size() + 2) / 3;
    m_grid->addWidget(label(QStringLiteral("说明")), summaryRow, 0);
    m_grid->addWidget(m_summary, summaryRow, 1, 1, 5);
    // Only the box columns stretch; the label columns keep their natural width.
    for (int c = 1; c < 6; c += 2)
        m_grid->setColumnStretch(c, 1);

    // A cleared date becomes the business date.
    QObject::connect(m_date, &DateBox::valueEdited, window, [date = m_date] {
        if (date->isEmpty())
            date->setValue(core::shared().BusinessDate);
    });
    if (m_collectionDate) {
        QObject::connect(m_collectionDate, &DateBox::valueEdited, window,
                         [date = m_collectionDate] {
                             if (date->isEmpty())
                                 date->setValue(core::shared().BusinessDate);
                         });
    }
}

// Missing optional boxes are left out, and each code editor contributes its inner edit.
QList<QWidget *> DocumentHeaderFields::watchedBoxes() const
{
    QList<QWidget *> boxes;
    for (QWidget *w : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_summary),
                       static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_collectionDate)}) {
        if (w)
            boxes << w;
    }
    for (HeaderCodeEdit *edit : std::as_const(m_codes))
        boxes << edit->edit();
    return boxes;
}

void DocumentHeaderFields::setPicker(const CodePicker &picker)
{
    for (HeaderCodeEdit *edit : std::as_const(m_codes))
        edit->setPicker(picker);
}

QString DocumentHeaderFields::codeOf(const DocumentHeader &h, HeaderSlot slot) const
{
    const QString *code = codeField(h, slot);
    // Both second slots read the same `ckbm2` value.
    return code ? *code : h.textExtra(QStringLiteral("ckbm2"));
}

void DocumentHeaderFields::show(const DocumentHeader &h)
{
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        it.value()->setCode(codeOf(h, HeaderSlot(it.key())));
    showValues(h);
}

// The names are keyed by slot as an int, the same key showKnown looks them up by.
QHash<int, QString> DocumentHeaderFields::shownNames() const
{
    QHash<int, QString> names;
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        names.insert(it.key(), it.value()->text());
    return names;
}

// Each code is paired with a name that shownNames recorded; a slot with no recorded name gets an
// empty one.
void DocumentHeaderFields::showKnown(const DocumentHeader &h, const QHash<int, QString> &names)
{
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        it.value()->setChoice(codeOf(h, HeaderSlot(it.key())), names.value(it.key()));
    showValues(h);
}

void DocumentHeaderFields::showValues(const DocumentHeader &h)
{
    m_date->setValue(h.rq);
    m_number->setText(h.djbh);
    m_summary->setText(h.zy);
    if (m_amount)
        m_amount->setValue(m_amountIsTotal ? h.je : h.sfje);
    // The collection date is read from the header's extra column named in the config.
    if (m_collectionDate)
        m_collectionDate->setValue(h.dateExtra(m_collectionDateColumn));
}

void DocumentHeaderFields::read(DocumentHeader &h) const
{
    // Both second slots write `ckbm2`, so when a header has both, the one iterated last wins.
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it) {
        if (QString *code = codeField(h, HeaderSlot(it.key())))
            *code = it.value()->code();
        else
            h.extra.insert(QStringLiteral("ckbm2"), it.value()->code());
    }
    // A date that is not valid is read as the shared BusinessDate.
    h.rq = m_date->value().isValid() ? m_date->value() : core::shared().BusinessDate;
    h.zy = m_summary->text();
    // The amount goes to je or sfje by the same choice that showValues reads from.
    if (m_amount)
        (m_amountIsTotal ? h.je : h.sfje) = m_amount->value();
    if (m_collectionDate) {
        const QDate skrq = m_collectionDate->value();
        h.extra.insert(m_collectionDateColumn,
                       skrq.isValid() ? skrq : core::shared().BusinessDate);
    }
}

void DocumentHeaderFields::setEditable(bool editable)
{
    for (HeaderCodeEdit *edit : std::as_const(m_codes))
        edit->setEditable(editable);
    m_date->setReadOnly(!editable);
    if (m_collectionDate)
        m_collectionDate->setReadOnly(!editable);
    if (m_amount)
        m_amount->setReadOnly(!editable);
    m_summary->setReadOnly(!editable);
}

// With no policy, nothing is marked as required. The second account maps to the same Field as the
// second warehouse.
void DocumentHeaderFields::markRequired(const DocumentPolicy *policy,
                                        const DocumentSettings &settings)
{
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
        it.value()->setRequired(policy && policy->requiresField(field, settings));
    }
}

// SecondWarehouse resolves to the second warehouse editor if there is one, else to the second
// account editor. Optional boxes and unknown fields can give null.
QWidget *DocumentHeaderFields::boxOf(Field field) const
{
    switch (field) {
    case Field::Date: return m_date;
    case Field::Partner: return edit(HeaderSlot::Partner);
    case Field::Warehouse: return edit(HeaderSlot::Warehouse);
    case Field::SecondWarehouse:
        return edit(HeaderSlot::SecondWarehouse) ? edit(HeaderSlot::SecondWarehouse)
                                                 : edit(HeaderSlot::SecondAccount);
    case Field::Department: return edit(HeaderSlot::Department);
    case Field::Handler: return edit(HeaderSlot::Handler);
    case Field::Account: return edit(HeaderSlot::Account);
    case Field::Amount: return m_amount;
    case Field::CollectionDate: return m_collectionDate;
    case Field::Summary: return m_summary;
    default: return nullptr;
    }
}

// From the date, Enter jumps straight to the summary. From anywhere else it goes to the next box
// in entry order, and the last box or an unknown widget gives null. Example: with Partner,
// Warehouse, the amount and the summary, the amount leads to the summary and the summary to null.
QWidget *DocumentHeaderFields::nextAfter(QWidget *from) const
{
    if (from == m_date)
        return m_summary;
    const qsizetype at = m_entryOrder.indexOf(from);
    return at >= 0 && at + 1 < m_entryOrder.size() ? m_entryOrder.at(at + 1) : nullptr;
}

bool DocumentHeaderFields::movesOnEnter(const QWidget *w) const
{
    // Children of the date box count too, so Enter typed inside its own editor moves on as well; a
    // null widget gives false.
    return w
           && (w == m_summary || w == m_amount || w == m_collectionDate || w == m_date
               || (m_date && w->parent() == m_date));
}

} // namespace documents::forms
