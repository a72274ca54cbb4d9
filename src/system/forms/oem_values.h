#pragma once

#include <QImage>
#include <QString>

namespace core::forms {

// What the resource library tells the about box and the feedback window: the OEM texts
// and the splash picture. The start-up code hands them over once with setOemValues.
struct OemValues
{
    QString softName;  // SoftName
    QString ver;       // Ver
    QString company;   // Company
    QString homepage;  // Homepage, without the scheme
    QImage splash;     // BMPSPLASH

    // The application title: SoftName followed directly by Ver.
    QString title() const { return softName + ver; }
};

void setOemValues(const OemValues &values);
const OemValues &oemValues();

} // namespace core::forms
