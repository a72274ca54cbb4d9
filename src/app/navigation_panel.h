#pragma once

#include "app/navigation_table.h"
#include "app/picture_buttons.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace app {

class CommandSet;

// The working surface of the main window ("操作导航"): the left column with one button per
// page, the top bar with the company name, and seven pages of buttons. Most buttons fire
// an item of the main window's command set, so that the item's enabled state (set by the
// operator's rights at login) decides whether the function may run.
class NavigationPanel : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationPanel(CommandSet &commands, QWidget *parent = nullptr);

    // Fires the command item when it is enabled; otherwise says that the operator may not.
    void RunMenuItemIfAllowed(const QString &commandId);
    // Keeps `button` enabled exactly while the windows of command `commandId` are built
    // and, unless the command runs without one, a set is open.
    void followAvailability(QAbstractButton *button, const QString &commandId);
    // What a button of the panel does.
    void perform(const NavTarget &target);

    int currentPage() const;
    void setCurrentPage(int index);
    int pageCount() const;

    void setCompanyName(const QString &name);
    QLabel *companyLabel() const { return m_company; }
    // The width of the logo at the left of the top bar (the bar's background picture),
    // which the company name never covers.
    static constexpr int TopBarLogoWidth = 84;

    const NavSkins &skins() const { return m_skins; }

    // The buttons, found by caption: on page `index` (0 based), on the top bar, and the
    // page buttons of the left column by Tag (1 to 7); the three small pictures of the
    // left column by their hint.
    QAbstractButton *pageButton(int index, const QString &caption) const;
    QList<QAbstractButton *> pageButtons(int index) const;
    QAbstractButton *topBarButton(const QString &caption) const;
    QAbstractButton *leftColumnButton(int tag) const;
    QAbstractButton *leftPicture(const QString &hint) const;

private:
    QWidget *buildLeftColumn();
    QWidget *buildTopBar();
    QWidget *buildPage(const NavPage &page);
    QAbstractButton *makeSkinButton(const NavButton &spec, QWidget *parent);
    void connectTarget(QAbstractButton *button, const NavTarget &target);
    // Keeps `button` enabled exactly while a set is open.
    void followSetOpen(QAbstractButton *button);
    void runGuarded(const std::function<void()> &action);

    CommandSet &m_commands;
    NavSkins m_skins;
    QLabel *m_company = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_top = nullptr;
};

} // namespace app
