#pragma once

#include <QString>

namespace stockdocs::forms {

// The keys of the retail desks' own buttons in the bottom bar.
inline const QString HoldKey = QStringLiteral("hold");
inline const QString ResumeKey = QStringLiteral("resume");
inline const QString PrintKey = QStringLiteral("deskPrint");
inline const QString TicketKey = QStringLiteral("ticket");
inline const QString OptionsKey = QStringLiteral("options");
inline const QString DeleteKey = QStringLiteral("deskDelete");

} // namespace stockdocs::forms
