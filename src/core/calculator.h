#pragma once

#include <QString>

namespace core {

// The calculator of the navigation panel: a program of the desktop, named by key
// `calculator` of section `tools` in the ini file beside the program. Without that key
// the first of the usual desktop calculators found on the search path is used.

// The program the setting names (as written), or the desktop calculator found; empty
// when there is none. `iniPath` empty: the program's own ini file.
QString calculatorProgram(const QString &iniPath = {});

// Starts `program` on its own, without arguments and without a shell, and does not wait
// for it. A name without "/" is looked up on the search path. False when the program is
// not found or does not start.
bool RunCalculator(const QString &program);

// RunCalculator(calculatorProgram()).
bool RunCalculator();

} // namespace core
