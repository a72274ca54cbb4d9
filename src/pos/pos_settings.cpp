/*
 * Reads and writes the till's sectioned settings file. PosSettings loads the file into m_file,
 * fills the defaults, role, keys, print and oem groups from it, and writeAll copies those groups
 * back into m_file before save writes it. Tables of key names paired with member pointers let the
 * read and write loops walk each group in one shared order. Unreadable entries, missing sections
 * and out-of-range numbers are collected in m_problems for problemMessage, and an affected value
 * falls back to its struct's default. Free helpers split and join comma lists with quoted items,
 * turn a comma list of numbers into drawer-code bytes, and check action keys for clashes.
 */
#include "pos/pos_settings.h"

#include "core/program_folder.h"

#include <limits>

namespace pos {

namespace {

// load requires the first five sections when the file existed. FieldSection is read only by
// fieldCaption and is never reported missing.
const QString DefaultSection = QStringLiteral("DefaultInvoiceValue");
const QString RoleSection = QStringLiteral("BussinessRole");
const QString KeySection = QStringLiteral("ActionKey");
const QString PrintSection = QStringLiteral("PrintSet");
const QString OemSection = QStringLiteral("OEMInfo");
const QString FieldSection = QStringLiteral("FieldDisplay");

// The two printer types every start writes, with their drawer codes.
const QString EpsonType = QStringLiteral("EPSON及POS58兼容");
const QString EpsonCode = QStringLiteral("27,112,0,60,255");
const QString StarType = QStringLiteral("STAR系列兼容");
const QString StarCode = QStringLiteral("27,112,07");

// Booleans are written as 1 and 0, which readBool reads back with any nonzero value counting as
// true.
QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The key fields in the order they are read and written.
struct KeyField
{
    // Pairs a file key with a member pointer, so readAll, writeAll and freeDeleteKey all walk the
    // same KeyFields list.
    const char *name;
    int PosActionKeys::*field;
};
// freeDeleteKey recognises the DeleteItem entry by its member pointer, not by its name.
const KeyField KeyFields[] = {
    {"ChangeDiscount", &PosActionKeys::ChangeDiscount},
    {"ChangePrice", &PosActionKeys::ChangePrice},
    {"ChangeQty", &PosActionKeys::ChangeQty},
    {"IncQty", &PosActionKeys::IncQty},
    {"DecQty", &PosActionKeys::DecQty},
    {"CheckOut", &PosActionKeys::CheckOut},
    {"CancelInv", &PosActionKeys::CancelInv},
    {"Hold", &PosActionKeys::Hold},
    {"UnHold", &PosActionKeys::UnHold},
    {"BillDiscount", &PosActionKeys::BillDiscount},
    {"DeleteItem", &PosActionKeys::DeleteItem},
    {"ChangeSaleState", &PosActionKeys::ChangeSaleState},
    {"OpenCashBox", &PosActionKeys::OpenCashBox},
    {"CheckMumberCard", &PosActionKeys::CheckMumberCard},
};

struct FlagField
{
    const char *name;
    bool PosRole::*field;
};
// Only these six role flags go through the loops; EraseDibsType, AutoErase and NetMode are read
// and written one by one.
const FlagField RoleFlags[] = {
    {"SameGoodsAddNewLine", &PosRole::SameGoodsAddNewLine},
    {"ChangePriceAble", &PosRole::ChangePriceAble},
    {"ChangeDiscountAble", &PosRole::ChangeDiscountAble},
    {"LimitLowPrice", &PosRole::LimitLowPrice},
    {"CanBillDiscount", &PosRole::CanBillDiscount},
    {"EraseDibsAble", &PosRole::EraseDibsAble},
};

struct TextField
{
    const char *name;
    QString PosDefValue::*field;
};
// readAll takes each text default from a freshly constructed PosDefValue.
const TextField DefaultFields[] = {
    {"DepotID", &PosDefValue::DepotID},       {"AccountID", &PosDefValue::AccountID},
    {"SiteID", &PosDefValue::SiteID},         {"EmployeeID", &PosDefValue::EmployeeID},
    {"CustomerID", &PosDefValue::CustomerID},
};

} // namespace

bool PosActionKeys::matches(int code, QChar c)
{
    // Codes outside 1..255 never match, so 0 can stand for an unset key. The comparison ignores
    // case, so 100 ('d') and 68 ('D') match.
    if (code <= 0 || code > 255)
        return false;
    return QChar(code).toUpper() == c.toUpper();
}

QString PosActionKeys::sharedKeyMessage(const QVector<QPair<QString, int>> &keys)
{
    // Checks every pair once in list order and returns the first clash, or an empty string when
    // there is none. The earlier key's code is used as the character, so an earlier code outside
    // 1..255 is skipped. For example, {"A",68} and {"B",100} give a message naming A, B and D.
    for (int i = 0; i < keys.size(); ++i) {
        for (int j = i + 1; j < keys.size(); ++j) {
            const int a = keys.at(i).second;
            if (a > 0 && a < 256 && matches(keys.at(j).second, QChar(a)))
                return QStringLiteral("“%1”和“%2”不能使用同一个键“%3”，请为其中一项另设一个键!")
                    .arg(keys.at(i).first, keys.at(j).first, QString(QChar(a)).toUpper());
        }
    }
    return {};
}

QStringList PosPrintSetting::titleLines() const
{
    return splitCommaText(Title);
}

QStringList PosPrintSetting::footerLines() const
{
    return splitCommaText(Footer);
}

// Splits like a CSV record. Leading spaces are skipped, and a quoted item keeps its spaces and
// commas, with a doubled quote read as one quote. Text after a closing quote up to the next comma
// is dropped, and unquoted items are trimmed. For example, ` a ,"b,c","d""e"` gives a, b,c and
// d"e. A trailing comma adds an empty item, and blank text gives an empty list.
QStringList splitCommaText(const QString &text)
{
    QStringList items;
    if (text.trimmed().isEmpty())
        return items;
    int i = 0;
    const int n = text.size();
    while (true) {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        QString item;
        if (i < n && text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
            while (i < n && text.at(i) != QLatin1Char(','))
                ++i;
        } else {
            const int start = i;
            while (i < n && text.at(i) != QLatin1Char(','))
                ++i;
            item = text.mid(start, i - start).trimmed();
        }
        items << item;
        if (i >= n)
            break;
        ++i;  // the comma
    }
    return items;
}

// Items that are empty, or hold a space, comma or quote, are quoted with their quotes doubled, so
// splitCommaText reads them back whole. For example, {"", "a b", "x"} gives "","a b",x.
QString joinCommaText(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items) {
        const bool quote = item.isEmpty() || item.contains(QLatin1Char(' '))
            || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"'));
        if (quote) {
            QString inner = item;
            inner.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts << QLatin1Char('"') + inner + QLatin1Char('"');
        } else {
            parts << item;
        }
    }
    return parts.join(QLatin1Char(','));
}

// Each decimal number becomes one byte holding only its low 8 bits, so 256 gives 0 and -1 gives
// 255. Empty parts are skipped, and any part that is not a decimal number yields an empty array
// instead of a partial code.
QByteArray drawerCodeBytes(const QString &text)
{
    QByteArray bytes;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return bytes;
    for (const QString &part : trimmed.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        const qlonglong value = item.toLongLong(&ok, 10);
        if (!ok)
            return {};
        bytes.append(char(value & 0xFF));
    }
    return bytes;
}

// readAll runs on m_file as constructed, and save returns false because m_path is empty.
PosSettings::PosSettings()
{
    readAll();
}

PosSettings::PosSettings(const QString &path) : m_path(path)
{
    load();
}

void PosSettings::load()
{
    // Problems are cleared on each load, so a reload reports only the latest file's.
    m_problems.clear();
    if (!m_path.isEmpty() && !m_file.load(m_path))
        m_problems << QStringLiteral("%1 无法打开").arg(m_path);
    m_problems << m_file.unreadable();
    // Missing sections are reported only when m_file says the file existed; otherwise the values
    // simply take their defaults.
    if (m_file.fileExisted()) {
        for (const QString &section :
             {DefaultSection, RoleSection, KeySection, PrintSection, OemSection}) {
            if (!m_file.hasSection(section))
                m_problems << QStringLiteral("[%1]").arg(section);
        }
    }
    // readAll adds range errors of its own, so the list is deduplicated only after it runs.
    readAll();
    m_problems.removeDuplicates();
}

bool PosSettings::save()
{
    // The fields are copied into m_file even when no path is set, so the result only says whether
    // a file was written.
    writeAll();
    return !m_path.isEmpty() && m_file.save(m_path);
}

QString PosSettings::saveFailureMessage() const
{
    return QStringLiteral("设置文件 %1 无法写入，设置没有保存。请检查文件是否只读或磁盘是否已满。")
        .arg(m_path.isEmpty() ? FileName : m_path);
}

QString PosSettings::problemMessage() const
{
    if (m_problems.isEmpty())
        return {};
    return QStringLiteral("设置文件 %1 中以下内容无法读取，已按默认值使用：\n%2")
        .arg(FileName, m_problems.join(QLatin1Char('\n')));
}

QString PosSettings::readText(const QString &section, const QString &key, const QString &def)
{
    // An entry that m_file marked unreadable falls back to def without a new problem, since load
    // already listed it.
    if (m_file.isUnreadable(section, key))
        return def;
    return m_file.value(section, key, def);
}

int PosSettings::readInt(const QString &section, const QString &key, int def, int min, int max)
{
    // A missing key takes def without a problem. Only text that isn't a base-10 integer, or that
    // lies outside [min, max], is reported. Reading into qlonglong first lets a value beyond int,
    // such as 70000 for a key limited to 65535, fail the range test instead of overflowing.
    if (m_file.isUnreadable(section, key) || !m_file.hasKey(section, key))
        return def;
    bool ok = false;
    const qlonglong value = m_file.value(section, key).trimmed().toLongLong(&ok, 10);
    if (!ok || value < min || value > max) {
        m_problems << QStringLiteral("[%1] %2").arg(section, key);
        return def;
    }
    return int(value);
}

bool PosSettings::readBool(const QString &section, const QString &key, bool def)
{
    // Any integer counts, so 2 or -1 read as true. Text such as "true" is not a number, so it
    // falls back to def and is recorded as a problem.
    return readInt(section, key, def ? 1 : 0, std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max())
        != 0;
}

void PosSettings::readAll()
{
    // Defaults come from freshly constructed structs, so a field the file lacks gets that struct's
    // initial value, not whatever the field held before a reload.
    for (const TextField &f : DefaultFields)
        defaults.*f.field = readText(DefaultSection, QString::fromLatin1(f.name),
                                     PosDefValue().*f.field);

    const PosRole roleDefaults;
    for (const FlagField &f : RoleFlags)
        role.*f.field = readBool(RoleSection, QString::fromLatin1(f.name), roleDefaults.*f.field);
    role.EraseDibsType = readInt(RoleSection, QStringLiteral("EraseDibsType"),
                                 roleDefaults.EraseDibsType, 0, 255);
    role.AutoErase = readBool(RoleSection, QStringLiteral("AutoErase"), roleDefaults.AutoErase);
    role.NetMode = readInt(RoleSection, QStringLiteral("NetMode"), roleDefaults.NetMode, 0, 255);

    const PosActionKeys keyDefaults;
    // Keys accept 0..65535, though only codes 1..255 take part in matches and clash checks.
    for (const KeyField &f : KeyFields)
        keys.*f.field = readInt(KeySection, QString::fromLatin1(f.name), keyDefaults.*f.field, 0,
                                65535);
    // Files of earlier versions give the delete key the discount key's "D", which the
    // discount command always took first: the delete key then takes its own default
    // (written back with the other keys at program end).
    if (keys.DeleteItem == keys.ChangeDiscount)
        keys.DeleteItem = freeDeleteKey();

    const PosPrintSetting printDefaults;
    print.Title = readText(PrintSection, QStringLiteral("Title"), printDefaults.Title);
    print.Footer = readText(PrintSection, QStringLiteral("Footer"), printDefaults.Footer);
    print.Printer = readText(PrintSection, QStringLiteral("Printer"), printDefaults.Printer);
    print.MaxWidth = readInt(PrintSection, QStringLiteral("MaxWidth"), printDefaults.MaxWidth,
                             -32768, 32767);
    print.BeginSpaceLine = readInt(PrintSection, QStringLiteral("BeginSpaceLine"),
                                   printDefaults.BeginSpaceLine, -32768, 32767);
    print.EndSpaceLine = readInt(PrintSection, QStringLiteral("EndSpaceLine"),
                                 printDefaults.EndSpaceLine, -32768, 32767);
    print.Port = readText(PrintSection, QStringLiteral("Port"), printDefaults.Port);
    print.PrinterType = readText(PrintSection, QStringLiteral("PrinterType"),
                                 printDefaults.PrinterType);
    print.CashBoxAvaiable = readBool(PrintSection, QStringLiteral("CashBoxAvaiable"),
                                     printDefaults.CashBoxAvaiable);
    print.PrinterAbaiable = readBool(PrintSection, QStringLiteral("PrinterAbaiable"),
                                     printDefaults.PrinterAbaiable);
    // The two printer types the program knows are written afresh at every start; other
    // entries stay as the file has them.
    m_file.setValue(KnownPrintersSection, EpsonType, EpsonCode);
    m_file.setValue(KnownPrintersSection, StarType, StarCode);

    const PosOemInfo oemDefaults;
    oem.Title = readText(OemSection, QStringLiteral("Title"), oemDefaults.Title);
    oem.Company = readText(OemSection, QStringLiteral("Company"), oemDefaults.Company);
}

// Tries the DeleteItem default first, then A to Z, ignoring case, and takes the first code that no
// other action key uses. If all of them are taken, it keeps the current DeleteItem, clash
// included.
int PosSettings::freeDeleteKey() const
{
    auto used = [this](int code) {
        for (const KeyField &f : KeyFields) {
            if (f.field != &PosActionKeys::DeleteItem
                && PosActionKeys::matches(keys.*f.field, QChar(code)))
                return true;
        }
        return false;
    };
    const int preferred = PosActionKeys().DeleteItem;
    if (!used(preferred))
        return preferred;
    for (int code = 'A'; code <= 'Z'; ++code) {
        if (!used(code))
            return code;
    }
    return keys.DeleteItem;
}

void PosSettings::writeAll()
{
    // Writes every field that readAll reads, under the same keys, so a save followed by a load
    // keeps values that lie within readInt's ranges. The known-printer entries already live in
    // m_file, so save writes them too.
    for (const TextField &f : DefaultFields)
        m_file.setValue(DefaultSection, QString::fromLatin1(f.name), defaults.*f.field);

    for (const FlagField &f : RoleFlags)
        m_file.setValue(RoleSection, QString::fromLatin1(f.name), flagText(role.*f.field));
    m_file.setValue(RoleSection, QStringLiteral("EraseDibsType"),
                    QString::number(role.EraseDibsType));
    m_file.setValue(RoleSection, QStringLiteral("AutoErase"), flagText(role.AutoErase));
    m_file.setValue(RoleSection, QStringLiteral("NetMode"), QString::number(role.NetMode));

    for (const KeyField &f : KeyFields)
        m_file.setValue(KeySection, QString::fromLatin1(f.name), QString::number(keys.*f.field));

    m_file.setValue(PrintSection, QStringLiteral("Printer"), print.Printer);
    m_file.setValue(PrintSection, QStringLiteral("Port"), print.Port);
    m_file.setValue(PrintSection, QStringLiteral("PrinterType"), print.PrinterType);
    m_file.setValue(PrintSection, QStringLiteral("CashBoxAvaiable"),
                    flagText(print.CashBoxAvaiable));
    m_file.setValue(PrintSection, QStringLiteral("PrinterAbaiable"),
                    flagText(print.PrinterAbaiable));
    m_file.setValue(PrintSection, QStringLiteral("Title"), print.Title);
    m_file.setValue(PrintSection, QStringLiteral("Footer"), print.Footer);
    m_file.setValue(PrintSection, QStringLiteral("MaxWidth"), QString::number(print.MaxWidth));
    m_file.setValue(PrintSection, QStringLiteral("BeginSpaceLine"),
                    QString::number(print.BeginSpaceLine));
    m_file.setValue(PrintSection, QStringLiteral("EndSpaceLine"),
                    QString::number(print.EndSpaceLine));

    m_file.setValue(OemSection, QStringLiteral("Title"), oem.Title);
    m_file.setValue(OemSection, QStringLiteral("Company"), oem.Company);
}

QByteArray PosSettings::drawerCode() const
{
    // The printer type is trimmed before the lookup, and an empty type gives an empty code and so
    // no bytes.
    return drawerCodeBytes(knownPrinterCode(print.PrinterType.trimmed()));
}

QStringList PosSettings::knownPrinterTypes() const
{
    return m_file.keys(KnownPrintersSection);
}

QString PosSettings::knownPrinterCode(const QString &type) const
{
    // An empty type is never looked up and yields an empty code.
    if (type.isEmpty())
        return {};
    return m_file.value(KnownPrintersSection, type);
}

void PosSettings::setKnownPrinterCode(const QString &type, const QString &code)
{
    m_file.setValue(KnownPrintersSection, type, code);
}

QString PosSettings::fieldCaption(const QString &field) const
{
    const QString caption = m_file.value(FieldSection, field);
    // A field with no caption, or an empty one, is shown under its own name.
    return caption.isEmpty() ? field : caption;
}

QString posSettingsPath()
{
    // The settings file sits beside the program, under FileName.
    return core::besideProgram(PosSettings::FileName);
}

} // namespace pos
