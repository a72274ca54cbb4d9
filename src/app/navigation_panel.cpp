/*
 * Builds the navigation panel. On the left is a picture column with small tool buttons, an inquiry
 * link and one picture button per page. On the right are a top bar with the company name and its
 * buttons, and a stack of pages made from navigationPages. Every navigation button is wired
 * through connectTarget. Its click goes to perform, and its enabled state follows the CommandSet:
 * command buttons track availability and whether a set is open, set-dependent kinds track only the
 * open set, and the rest stay enabled. perform dispatches on NavKind and runs most window-opening
 * actions inside runGuarded, so a std::exception becomes an error message. The accessors at the
 * end find pages and buttons by index, caption, tag or hint.
 */
#include "app/navigation_panel.h"

#include "app/command_set.h"
#include "app/command_table.h"
#include "app/launcher_table.h"
#include "app/launcher_window.h"
#include "app/report_centre.h"
#include "app/resource_library.h"
#include "app/shell_art.h"
#include "app/shell_services.h"
#include "app/window_opening.h"
#include "core/calculator.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace app {

namespace {

void setWhite(QWidget *w)
{
    // Without auto-fill the Window colour of the palette is not painted, so the white would not
    // show.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
}

// A widget that paints one picture stretched over itself.
class PictureBackground : public QWidget
{
public:
    // The left `fixedLeft` pixels of the picture (a logo) keep their width; the rest is
    // stretched to the widget's width.
    PictureBackground(const QPixmap &picture, int fixedLeft, QWidget *parent)
        : QWidget(parent), m_picture(picture), m_fixedLeft(fixedLeft)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Example: with fixedLeft 200, a 600-px picture and a 900-px widget, left is 200. The logo
        // part, x 0 to 200, is copied unscaled, and the remaining 400 px of picture are stretched
        // over 700 px. With fixedLeft 0, as in the left column, the whole picture is stretched.
        // The min also clamps `left` when the widget or picture is narrower.
        const int left = std::min({m_fixedLeft, m_picture.width(), width()});
        p.drawPixmap(QRect(0, 0, left, height()), m_picture,
                     QRect(0, 0, left, m_picture.height()));
        p.drawPixmap(QRect(left, 0, width() - left, height()), m_picture,
                     QRect(left, 0, m_picture.width() - left, m_picture.height()));
    }

private:
    QPixmap m_picture;
    int m_fixedLeft;
};

// A flow diagram: large flat buttons on a grid, joined by arrows.
class FlowDiagram : public QWidget
{
public:
    explicit FlowDiagram(QWidget *parent) : QWidget(parent) { setWhite(this); }

    void addArrow(QWidget *from, QWidget *to) { m_arrows.push_back({from, to}); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour(44, 120, 190);
        p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(colour);
        // The geometries are in the diagram's coordinates, because the arrowed buttons are
        // children laid out on this widget.
        for (const auto &[from, to] : m_arrows) {
            const QRectF a = from->geometry();
            const QRectF b = to->geometry();
            QLineF line(a.center(), b.center());
            // From edge to edge of the two buttons.
            const QPointF start = edgePoint(a, line);
            const QPointF end = edgePoint(b, QLineF(b.center(), a.center()));
            line = QLineF(start, end);
            // A line shorter than 12 px could not hold the 11-px head with any shaft, so no arrow
            // is drawn when buttons nearly touch.
            if (line.length() < 12)
                continue;
            p.drawLine(line);
            QLineF back(end, start);
            // The head is a filled triangle whose tip is `end`. Its two base corners lie 11 px
            // back along the line, turned 25 degrees to each side.
            back.setLength(11);
            QLineF left = back;
            left.setAngle(back.angle() + 25);
            QLineF right = back;
            right.setAngle(back.angle() - 25);
            QPolygonF head;
            head << end << left.p2() << right.p2();
            p.drawPolygon(head);
        }
    }

private:
    // Where the line from the centre of `r` leaves it (with a small gap).
    static QPointF edgePoint(const QRectF &r, const QLineF &fromCentre)
    {
        // Growing the box by 6 px on every side leaves the gap between the button and the arrow.
        const QRectF box = r.adjusted(-6, -6, 6, 6);
        const QPointF c = box.center();
        const qreal dx = fromCentre.dx();
        const qreal dy = fromCentre.dy();
        // t scales the vector to the nearer side of the box. For a 116×96 box and dx 200, dy 0, t
        // = 58/200 = 0.29, giving centre + (58, 0). When both dx and dy are zero, t falls to 1 and
        // the point is the centre.
        qreal t = 1e9;
        if (!qFuzzyIsNull(dx))
            t = qMin(t, (box.width() / 2) / qAbs(dx));
        if (!qFuzzyIsNull(dy))
            t = qMin(t, (box.height() / 2) / qAbs(dy));
        // Capping t at 1 keeps the point from passing the other button's centre when the boxes
        // overlap.
        if (t > 1)
            t = 1;
        return c + QPointF(dx * t, dy * t);
    }

    std::vector<std::pair<QWidget *, QWidget *>> m_arrows;
};

// Whether what a button does works on the open set (the commands say so themselves): the
// launchers' items, the orders, the report centre and the upgrade of the set's database.
bool worksOnTheSet(NavKind kind)
{
    switch (kind) {
    case NavKind::Launcher:
    case NavKind::PurchaseOrder:
    case NavKind::SalesOrder:
    case NavKind::ReportCentre:
    case NavKind::DbUpgrade:
        return true;
    case NavKind::Menu:
    case NavKind::Quit:
    case NavKind::Page:
    case NavKind::Calculator:
    case NavKind::Inquiry:
    case NavKind::Notepad:
        return false;
    }
    // This line is reached only by values outside the listed enumerators.
    return false;
}

} // namespace

NavigationPanel::NavigationPanel(CommandSet &commands, QWidget *parent)
    : QWidget(parent), m_commands(commands), m_skins(NavSkins::standard())
{
    setObjectName(QStringLiteral("daohang"));
    setWindowTitle(QStringLiteral("操作导航"));
    setWhite(this);
    // This size is only a starting size. Inside the main window, the layout sizes the panel.
    resize(793, 534);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_left = buildLeftColumn();
    outer->addWidget(m_left);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_top = buildTopBar();
    right->addWidget(m_top);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PC"));
    setWhite(m_pages);
    // Pages are added in navigationPages order, so stack index i matches the left-column button
    // tagged i + 1.
    for (const NavPage &page : navigationPages())
        m_pages->addWidget(buildPage(page));
    right->addWidget(m_pages, 1);
    outer->addLayout(right, 1);

    // Skins are applied after the left column, the top bar and all pages exist, so every button is
    // reached.
    SkinNavButtons(this, m_skins);
    m_pages->setCurrentIndex(0);
}

QWidget *NavigationPanel::buildLeftColumn()
{
    auto *column = new PictureBackground(art::picture(QStringLiteral("left_bg")), 0, this);
    column->setFixedWidth(193);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(11, 12, 11, 12);
    layout->setSpacing(8);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(10);
    auto small = [&](const QString &hint, const QString &glyph, NavKind kind) {
        auto *b = new QToolButton(column);
        // The object name is the hint, so leftPicture can find each of these buttons by its hint.
        b->setObjectName(hint);
        b->setToolTip(hint);
        b->setIcon(art::glyphIcon(glyph));
        b->setIconSize(QSize(36, 36));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        // These kinds need no key. Calculator, inquiry and notepad do not depend on the open set,
        // so these buttons stay enabled.
        connectTarget(b, NavTarget{kind, {}});
        tools->addWidget(b);
    };
    tools->addStretch();
    small(QStringLiteral("计算器"), QStringLiteral("calc"), NavKind::Calculator);
    small(QStringLiteral("在线咨询购买"), QStringLiteral("chat"), NavKind::Inquiry);
    small(QStringLiteral("便签"), QStringLiteral("note"), NavKind::Notepad);
    tools->addStretch();
    layout->addLayout(tools);

    auto *inquiry = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:white;"
                                              "text-decoration:none\">在线咨询购买</a>"),
                               column);
    inquiry->setObjectName(QStringLiteral("inquiryLabel"));
    inquiry->setAlignment(Qt::AlignCenter);
    // The link target "#" is never opened. Activating the link runs the same Inquiry action as the
    // small button.
    connect(inquiry, &QLabel::linkActivated, this,
            [this] { perform(NavTarget{NavKind::Inquiry, {}}); });
    layout->addWidget(inquiry);
    layout->addSpacing(10);

    const auto &pages = navigationPages();
    for (int i = 0; i < int(pages.size()); ++i) {
        auto *b = new PictureButton(pages[size_t(i)].title,
                                    art::picture(QStringLiteral("page%1").arg(i + 1)),
                                    art::picture(QStringLiteral("page%1_hover").arg(i + 1)),
                                    column);
        // Tags start at 1. A click maps the tag back to page index tag - 1, and leftColumnButton
        // searches by this tag.
        b->setTag(i + 1);
        b->setFixedSize(170, 46);
        connect(b, &QAbstractButton::clicked, this, [this, b] { setCurrentPage(b->tag() - 1); });
        layout->addWidget(b, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    return column;
}

QWidget *NavigationPanel::buildTopBar()
{
    // The company name starts right of the logo, which keeps its place and size at any
    // width of the window.
    auto *bar = new PictureBackground(art::picture(QStringLiteral("top_bg")), TopBarLogoWidth,
                                      this);
    bar->setFixedHeight(105);
    auto *layout = new QHBoxLayout(bar);
    // The left margin equal to the logo width starts the company name just right of the logo. The
    // stretch on the label pushes the buttons to the right edge.
    layout->setContentsMargins(TopBarLogoWidth, 6, 10, 6);
    layout->setSpacing(2);

    m_company = new QLabel(QStringLiteral("公司名称......"), bar);
    m_company->setObjectName(QStringLiteral("gongsmingc"));
    QFont f = m_company->font();
    f.setPixelSize(18);
    f.setBold(true);
    m_company->setFont(f);
    m_company->setStyleSheet(QStringLiteral("color: rgb(22, 78, 138);"));
    m_company->setMinimumWidth(120);
    layout->addWidget(m_company, 1);

    for (const NavButton &spec : topBarButtons()) {
        auto *b = new QToolButton(bar);
        b->setText(spec.caption);
        b->setIcon(art::glyphIcon(spec.glyph));
        b->setIconSize(QSize(40, 40));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(62);
        connectTarget(b, spec.target);
        layout->addWidget(b, 0, Qt::AlignBottom);
    }
    return bar;
}

QAbstractButton *NavigationPanel::makeSkinButton(const NavButton &spec, QWidget *parent)
{
    auto *b = new SkinButton(spec.caption, parent);
    b->setFixedSize(150, 43);
    b->setGlyph(art::glyph(spec.glyph, 48));
    connectTarget(b, spec.target);
    return b;
}

QWidget *NavigationPanel::buildPage(const NavPage &page)
{
    auto *w = new QWidget;
    w->setObjectName(page.title);
    setWhite(w);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto *title = new QLabel(page.title, w);
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: rgb(22, 78, 138);"));
    layout->addWidget(title);

    // A page with a flow list gets a diagram with a strip of skin buttons below it. Any other page
    // gets its buttons in a framed grid.
    if (!page.flow.empty()) {
        auto *diagram = new FlowDiagram(w);
        auto *grid = new QGridLayout(diagram);
        grid->setHorizontalSpacing(70);
        grid->setVerticalSpacing(28);
        // `placed` follows page.flow's order, which is the index space that the from and to fields
        // of NavArrow refer to.
        std::vector<QWidget *> placed;
        for (const NavButton &spec : page.flow) {
            auto *b = new QToolButton(diagram);
            b->setText(spec.caption);
            b->setIcon(art::glyphIcon(spec.glyph));
            b->setIconSize(QSize(48, 48));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setFixedSize(104, 84);
            connectTarget(b, spec.target);
            grid->addWidget(b, spec.row, spec.column, Qt::AlignCenter);
            placed.push_back(b);
        }
        for (const NavArrow &arrow : page.arrows)
            diagram->addArrow(placed[size_t(arrow.from)], placed[size_t(arrow.to)]);
        auto *centre = new QHBoxLayout;
        centre->addStretch();
        centre->addWidget(diagram);
        centre->addStretch();
        layout->addStretch(1);
        layout->addLayout(centre);
        layout->addStretch(1);

        auto *strip = new QFrame(w);
        strip->setFrameShape(QFrame::StyledPanel);
        setWhite(strip);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(8, 8, 8, 8);
        row->addStretch();
        for (const NavButton &spec : page.buttons)
            row->addWidget(makeSkinButton(spec, strip));
        row->addStretch();
        layout->addWidget(strip);
    } else {
        auto *frame = new QFrame(w);
        frame->setFrameShape(QFrame::Box);
        // The #frame selector matches the object name set on the next line, so the border applies
        // to this frame and not to its child buttons.
        frame->setStyleSheet(QStringLiteral("QFrame#frame { border: 1px solid rgb(150, 185, 220);"
                                            " border-radius: 6px; }"));
        frame->setObjectName(QStringLiteral("frame"));
        setWhite(frame);
        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(30, 24, 30, 24);
        grid->setHorizontalSpacing(30);
        grid->setVerticalSpacing(18);
        // The grid is filled row by row in 3 columns. Button 4 (0-based) goes to row 1, column 1.
        const int columns = 3;
        for (int i = 0; i < int(page.buttons.size()); ++i) {
            grid->addWidget(makeSkinButton(page.buttons[size_t(i)], frame), i / columns,
                            i % columns, Qt::AlignCenter);
        }
        auto *centre = new QHBoxLayout;
        centre->addStretch();
        centre->addWidget(frame);
        centre->addStretch();
        layout->addLayout(centre);
        layout->addStretch();
    }
    return w;
}

void NavigationPanel::connectTarget(QAbstractButton *button, const NavTarget &target)
{
    connect(button, &QAbstractButton::clicked, this, [this, target] { perform(target); });
    // Command buttons follow availability and the open set. Set-dependent kinds follow only the
    // open set. Every other kind stays enabled.
    if (target.kind == NavKind::Menu)
        followAvailability(button, target.key);
    else if (worksOnTheSet(target.kind))
        followSetOpen(button);
}

void NavigationPanel::followAvailability(QAbstractButton *button, const QString &commandId)
{
    // A launcher whose window is not built yet stays greyed until the window registers.
    auto update = [this, button, commandId] {
        // A command is clickable when it is available and either a set is open or the command runs
        // without a set.
        button->setEnabled(m_commands.isAvailable(commandId)
                           && (m_commands.setOpen() || m_commands.runsWithoutSet(commandId)));
    };
    // update runs once immediately, so the button starts in the right state. The connections use
    // the button as their context, so they end when the button is destroyed.
    update();
    connect(&m_commands, &CommandSet::availabilityChanged, button, update);
    connect(&m_commands, &CommandSet::setOpenChanged, button, update);
}

void NavigationPanel::followSetOpen(QAbstractButton *button)
{
    button->setEnabled(m_commands.setOpen());
    // The signal's argument is passed straight into setEnabled.
    connect(&m_commands, &CommandSet::setOpenChanged, button, &QAbstractButton::setEnabled);
}

void NavigationPanel::runGuarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        // Only std::exception is caught and shown. Anything else propagates to the caller.
        core::ShowError(e);
    }
}

void NavigationPanel::RunMenuItemIfAllowed(const QString &commandId)
{
    // An unavailable command returns silently. An available but disabled one gets the
    // no-permission message.
    if (!m_commands.isAvailable(commandId))
        return;
    if (m_commands.isEnabled(commandId)) {
        m_commands.click(commandId);
        return;
    }
    core::prompts().message(resources().title(), QStringLiteral("对不起！您没有权限进行此项操作。"),
                            core::PromptPort::Icon::Information);
}

void NavigationPanel::perform(const NavTarget &target)
{
    // This guard repeats the disabled state for callers that bypass the buttons, such as the
    // inquiry link and direct calls.
    if (worksOnTheSet(target.kind) && !m_commands.setOpen())
        return;
    switch (target.kind) {
    case NavKind::Menu:
        RunMenuItemIfAllowed(target.key);
        break;
    case NavKind::Launcher:
        // An unknown launcher caption does nothing. showLauncher blocks until the launcher dialog
        // closes.
        if (const LauncherSpec *spec = findLauncher(target.key))
            runGuarded([&] { showLauncher(*spec, *this); });
        break;
    case NavKind::PurchaseOrder:
    case NavKind::SalesOrder: {
        const bool purchase = target.kind == NavKind::PurchaseOrder;
        const auto &check = services().checkRight;
        // A refused order right is silent.
        if (!check || !check(purchase ? QStringLiteral("采购订单") : QStringLiteral("销售订单"),
                             false)) {
            break;
        }
        runGuarded([purchase] {
            // OpenMode is set before the order window opens, so the window can read it.
            core::shared().OpenMode = 1;
            openWindow(purchase ? QStringLiteral("Tjhdd") : QStringLiteral("Txsdd"));
        });
        break;
    }
    case NavKind::ReportCentre:
        runGuarded([] { ShowReportCenter(); });
        break;
    case NavKind::DbUpgrade:
        runGuarded([] { openWindow(routine::ShowDBUpgrade); });
        break;
    case NavKind::Quit:
        // window() is the top-level widget holding the panel. Closing it goes through that
        // window's closeEvent, which in the main window asks first.
        window()->close();
        break;
    case NavKind::Page:
        // The key holds a 1-based page number. A non-number converts to 0, giving index -1, which
        // setCurrentPage ignores.
        setCurrentPage(target.key.toInt() - 1);
        break;
    case NavKind::Calculator:
        // Unlike the other window-opening actions, this call is not wrapped in runGuarded.
        core::RunCalculator();
        break;
    case NavKind::Inquiry:
        runGuarded([] { openWindow(routine::ShowInquiryForm); });
        break;
    case NavKind::Notepad:
        runGuarded([] { openWindow(routine::ShowNotepad); });
        break;
    }
}

int NavigationPanel::currentPage() const
{
    return m_pages->currentIndex();
}

void NavigationPanel::setCurrentPage(int index)
{
    // An out-of-range index leaves the current page unchanged.
    if (index >= 0 && index < m_pages->count())
        m_pages->setCurrentIndex(index);
}

int NavigationPanel::pageCount() const
{
    return m_pages->count();
}

void NavigationPanel::setCompanyName(const QString &name)
{
    m_company->setText(name);
}

QList<QAbstractButton *> NavigationPanel::pageButtons(int index) const
{
    QWidget *page = m_pages->widget(index);
    // widget() returns nullptr for a bad index, which yields an empty list. findChildren searches
    // recursively, so diagram and strip buttons are included.
    return page ? page->findChildren<QAbstractButton *>() : QList<QAbstractButton *>();
}

QAbstractButton *NavigationPanel::pageButton(int index, const QString &caption) const
{
    // The first button whose text matches exactly is returned. The left-column PictureButtons are
    // not searched here, because they are not inside the pages.
    for (QAbstractButton *b : pageButtons(index)) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

QAbstractButton *NavigationPanel::topBarButton(const QString &caption) const
{
    for (QAbstractButton *b : m_top->findChildren<QAbstractButton *>()) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

QAbstractButton *NavigationPanel::leftColumnButton(int tag) const
{
    for (PictureButton *b : m_left->findChildren<PictureButton *>()) {
        if (b->tag() == tag)
            return b;
    }
    return nullptr;
}

QAbstractButton *NavigationPanel::leftPicture(const QString &hint) const
{
    // The small tool buttons are named by their hint, so findChild looks them up by object name.
    return m_left->findChild<QAbstractButton *>(hint);
}

} // namespace app
