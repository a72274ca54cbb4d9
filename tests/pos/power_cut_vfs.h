#pragma once

namespace postest {

// Puts a file layer under every SQLite database the process opens from now on that keeps,
// for each file, what each write since the file's last sync overwrote. cutPower() puts
// those bytes back and the files' lengths as they were at their last sync: the files then
// hold what a disk would after a power cut at that moment, when it kept nothing but what
// was synced. The process must not write to them afterwards (it is killed next).
void installPowerCutLayer();
void cutPower();

} // namespace postest
