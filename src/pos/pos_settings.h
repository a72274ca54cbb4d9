#pragma once

#include "pos/gbk_ini_file.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QPair>

namespace pos {

// The POS settings file "POSSetting.ini" beside the program: default codes of a sale, the
// cashier's business rules, the command keys, receipt printer and cash drawer, the cashier
// window's title and the captions of the invoice fields. GBK text; flags are written "1" and
// "0". A value that does not read as its type falls back to its default.

// Section DefaultInvoiceValue.
struct PosDefValue
{
    QString DepotID = QStringLiteral("CK001");       // warehouse the till sells from
    QString AccountID = QStringLiteral("ZH0001");    // cash account that takes the money
    QString SiteID = QStringLiteral("ST01");         // number of this till
    QString EmployeeID = QStringLiteral("YG0001");   // handler of the sales
    QString CustomerID = QStringLiteral("CT00001");  // customer of the sales
};

// Section BussinessRole.
struct PosRole
{
    bool SameGoodsAddNewLine = false;  // every scan of the same goods makes a new line
    bool ChangePriceAble = true;
    bool ChangeDiscountAble = true;
    bool LimitLowPrice = true;         // a new price may not be below the line's price
    bool CanBillDiscount = true;
    bool EraseDibsAble = false;        // the checkout may drop small change
    int EraseDibsType = 0;             // 0 drop the fen digit, 1 drop jiao and fen
    bool AutoErase = false;            // drop it as soon as the checkout opens
    int NetMode = 0;                   // 0 "单机", 1 "网络"; kept only
};

// Section ActionKey: the character codes of the cashier's command keys.
struct PosActionKeys
{
    int ChangeDiscount = 'D';
    int BillDiscount = 'B';
    // Its own key: the discount key "D" used to delete as well, so that a mis-scanned line
    // could only be dropped by cancelling the whole sale.
    int DeleteItem = 'X';
    int DecQty = '-';
    int ChangeSaleState = 'S';
    int CancelInv = 'C';
    int OpenCashBox = 'M';
    int IncQty = '+';
    int Hold = 'G';
    int UnHold = 'H';
    int ChangePrice = 'P';
    int ChangeQty = 'Q';
    int CheckOut = 'J';
    int CheckMumberCard = 'Y';

    // The refusal for keys (caption, character code) of which two share one character
    // (letters in either case), naming the first such pair; empty when every key has its own.
    static QString sharedKeyMessage(const QVector<QPair<QString, int>> &keys);

    // Whether typed character `c` is the key `code`: letters in either case; a code that is
    // no single-byte character (300, say) matches nothing.
    static bool matches(int code, QChar c);
};

// Section PrintSet.
struct PosPrintSetting
{
    QString Title;     // receipt head lines as comma text
    QString Footer;    // receipt foot lines as comma text
    QString Printer;   // printer queue name or device path of the receipts
    int MaxWidth = 50;
    int BeginSpaceLine = 1;
    int EndSpaceLine = 1;
    QString Port = QStringLiteral("LPT1");  // where the drawer code is written
    QString PrinterType = QStringLiteral("EPSON及POS58兼容");
    bool CashBoxAvaiable = false;  // open the drawer at checkout
    bool PrinterAbaiable = false;  // print a receipt at checkout

    QStringList titleLines() const;
    QStringList footerLines() const;
};

// Section OEMInfo.
struct PosOemInfo
{
    QString Title = QStringLiteral("POS 销售前台");
    QString Company;
};

// Comma text: items separated by ","; an item holding blanks, commas or quotes is written in
// double quotes with inner quotes doubled.
QStringList splitCommaText(const QString &text);
QString joinCommaText(const QStringList &items);

// Cash-drawer code text (decimal byte values separated by ",") as bytes: blanks around an
// item and empty items do not matter; any item that is not a whole number makes the code
// empty (the drawer is then not opened); each value gives its low eight bits.
QByteArray drawerCodeBytes(const QString &text);

// The settings as the POS uses them, loaded from and saved to one file.
class PosSettings
{
public:
    static inline const QString FileName = QStringLiteral("POSSetting.ini");
    static inline const QString KnownPrintersSection = QStringLiteral("KnowPrinters");

    // Defaults, bound to no file.
    PosSettings();
    // Reads the file (a missing one gives every default).
    explicit PosSettings(const QString &path);

    // Reads the file again; returns the keys that fell back to their defaults although the
    // file named them (see problems()).
    void load();
    // Writes every key to the file; false when it could not be written (saveFailureMessage
    // then says so to the cashier).
    bool save();
    QString saveFailureMessage() const;

    QString path() const { return m_path; }
    // Keys that could not be read and took their defaults, as "[section] key", and lines
    // that could not be read at all; empty when everything was read.
    const QStringList &problems() const { return m_problems; }
    // A message naming them for the cashier, empty when there are none.
    QString problemMessage() const;

    PosDefValue defaults;
    PosRole role;
    PosActionKeys keys;
    PosPrintSetting print;
    PosOemInfo oem;

    // The drawer code of the printer type chosen in `print.PrinterType`.
    QByteArray drawerCode() const;
    // The known printer types and their drawer codes, as the file holds them.
    QStringList knownPrinterTypes() const;
    QString knownPrinterCode(const QString &type) const;
    void setKnownPrinterCode(const QString &type, const QString &code);

    // The caption of a field of the invoice lines or header: the key named after the field in
    // section FieldDisplay, the field name itself when there is none.
    QString fieldCaption(const QString &field) const;

    // The file as it stands in memory (the options dialog's printer list, tests).
    const GbkIniFile &file() const { return m_file; }

private:
    void readAll();
    void writeAll();
    // The delete key's default, or the first letter no other key uses when that is taken.
    int freeDeleteKey() const;
    QString readText(const QString &section, const QString &key, const QString &def);
    int readInt(const QString &section, const QString &key, int def, int min, int max);
    bool readBool(const QString &section, const QString &key, bool def);

    QString m_path;
    GbkIniFile m_file;
    QStringList m_problems;
};

// The file beside the program.
QString posSettingsPath();

} // namespace pos
