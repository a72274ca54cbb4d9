/*
 * Exercises core::ExportGrid, which writes chosen columns and rows of a table model to a file in
 * one of five formats: RTF, an xlsx workbook, HTML, tab-separated text and CSV. It also tests the
 * helpers that name export files and map dialog entries to formats. Each format is read back by a
 * small parser written here and compared with what the model displays. The fixture builds a fresh
 * model with awkward texts, namely markup characters, commas, quotes and a character outside the
 * BMP, plus a display pattern on the amount column, and exports into a temporary directory per
 * test. Further tests cover formula-like cells, a footer row, file permissions and failure
 * reporting.
 */
#include "core/grid_export.h"

#include "table_model.h"
#include "zip_reader.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using core::ExportFormat;
using testsupport::TableModel;

namespace {

// The permission bits of `path`, as ls shows them.
int fileMode(const QString &path)
{
    // Returns -1 when stat fails, so a missing file never matches an expected mode such as 0600.
    // Masking with 0777 drops the file-type bits.
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

using Grid = QList<QStringList>;

// Texts that markup and separators would take for their own.
const QString Awkward = "A&B <特价> \"新\" 'x'";
// A comma and double quotes, so CSV has to quote this field and double its inner quotes.
const QString Commas = "含逗号,和\"引号\"";
const QString Emoji = "笑脸😀";

std::unique_ptr<TableModel> exportModel()
{
    // Row two has a negative integer and a null note, and row three has a comma in its code and a
    // qlonglong beyond 32-bit range, so truncation would show.
    const QList<QVariantList> rows = {
        {"SP00001", "红富士苹果", 12.5, 1234.5, "备注"},
        {"SP00002", Awkward, -3, 0.25, QVariant()},
        {"SP,003", Commas, qlonglong(9007199254740), 1000000, Emoji},
    };
    auto m = std::make_unique<TableModel>(QStringList{"spbm", "spmc", "sl", "je", "bz"}, rows);
    m->setDisplayPattern(3, "#,##0.00");  // shown 1,234.50
    return m;
}

// Each entry pairs a model column with its header text, and this order is the column order in the
// file.
const QList<core::ExportColumn> Columns = {
    {0, "商品编码"}, {1, "商品名称"}, {2, "数量"}, {3, "金额"}, {4, "备注"},
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which then fails the byte order mark check
    // instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString withoutBom(const QByteArray &bytes)
{
    // Text and CSV exports start with the UTF-8 byte order mark; its three bytes are checked and
    // dropped before decoding.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    return QString::fromUtf8(bytes.mid(3));
}

Grid readText(const QString &path)
{
    Grid out;
    QStringList lines = withoutBom(readAll(path)).split("\r\n");
    // Every line, the last included, ends in CRLF, so the split leaves one empty string at the
    // end, which this checks and removes.
    EXPECT_EQ(lines.takeLast(), "");
    // Cells are split on tabs with no unquoting, so a cell must hold no tab or line break to read
    // back correctly.
    for (const QString &l : lines)
        out << l.split('\t');
    return out;
}

// RFC 4180; also tells which fields were quoted.
Grid readCsv(const QString &path, QList<QList<bool>> *quoted = nullptr)
{
    const QString s = withoutBom(readAll(path));
    Grid out;
    QStringList row;
    QList<bool> rowQuoted;
    QString field;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Inside quotes, a doubled quote yields one literal quote and a single quote closes the
        // section; commas and line breaks stay as field text.
        if (inQuotes) {
            if (c == '"' && i + 1 < s.size() && s.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // Opening quotes also marks the field as quoted, which is what the CSV numbers test
            // inspects.
            inQuotes = wasQuoted = true;
        } else if (c == ',') {
            row << field;
            rowQuoted << wasQuoted;
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' && i + 1 < s.size() && s.at(i + 1) == '\n') {
            row << field;
            rowQuoted << wasQuoted;
            out << row;
            if (quoted)
                *quoted << rowQuoted;
            row.clear();
            rowQuoted.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            field += c;
        }
    }
    // Leftover field or row text means the file did not end with CRLF after its last record.
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "last line not ended";
    return out;
}

QString htmlUnescaped(QString s)
{
    // &amp; is replaced last, so an escaped "&amp;lt;" comes back as "&lt;" and not as "<".
    s.replace("<br>", "\n");
    s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
    return s.replace("&amp;", "&");
}

Grid readHtml(const QString &path)
{
    const QString s = QString::fromUtf8(readAll(path));
    Grid out;
    // The lazy match pairs each <tr> with its own </tr>, and '.' does not cross a newline, so a
    // row split over lines would not be found.
    static const QRegularExpression rowRe("<tr>(.*?)</tr>");
    // Header th and data td cells both count, with any attributes on the opening tag.
    static const QRegularExpression cellRe("<t[hd][^>]*>(.*?)</t[hd]>");
    for (auto rows = rowRe.globalMatch(s); rows.hasNext();) {
        QStringList row;
        const QString inner = rows.next().captured(1);
        for (auto cells = cellRe.globalMatch(inner); cells.hasNext();)
            row << htmlUnescaped(cells.next().captured(1));
        out << row;
    }
    return out;
}

// The cell texts of an RTF table: control words skipped, \uN? read as UTF-16 units.
Grid readRtf(const QString &path)
{
    const QByteArray s = readAll(path);
    Grid out;
    QStringList row;
    QString cell;
    bool inTable = false;
    for (int i = 0; i < s.size(); ++i) {
        const char c = s.at(i);
        EXPECT_LT(uchar(c), 0x80) << "raw byte beyond ASCII";
        if (c == '\\') {
            const char n = i + 1 < s.size() ? s.at(i + 1) : 0;
            // The escaped backslash and braces are literal cell text, not control words.
            if (n == '\\' || n == '{' || n == '}') {
                cell += QLatin1Char(n);
                ++i;
                continue;
            }
            int j = i + 1;
            QByteArray word;
            // A control word is letters, then an optional signed number, then one optional space
            // that belongs to the word.
            while (j < s.size() && std::isalpha(uchar(s.at(j))))
                word += s.at(j++);
            QByteArray param;
            while (j < s.size() && (s.at(j) == '-' || std::isdigit(uchar(s.at(j)))))
                param += s.at(j++);
            if (j < s.size() && s.at(j) == ' ')
                ++j;
            // Setting i to j - 1 lets the loop's ++i resume right after the control word.
            i = j - 1;
            // Text before the first \trowd, such as font tables, is never collected.
            if (word == "trowd") {
                inTable = true;
            } else if (word == "u") {
                // The parameter is a signed 16-bit unit, so -10179 is cast back to 0xD83D, and the
                // two halves of a surrogate pair join inside the QString.
                cell += QChar(ushort(short(param.toInt())));
                ++i;  // the stand-in character
            } else if (word == "cell") {
                row << cell;
                cell.clear();
            } else if (word == "row") {
                out << row;
                row.clear();
            } else if (word == "line") {
                cell += '\n';
            } else if (word == "tab") {
                cell += '\t';
            } else if (word == "pard" || word == "intbl") {
                // A paragraph reset starts the cell text afresh.
                cell.clear();
            }
        } else if (c == '{' || c == '}' || c == '\r' || c == '\n') {
            continue;
        } else if (inTable) {
            cell += QLatin1Char(c);
        }
    }
    return out;
}

struct XlsxCell
{
    QString value;
    bool isString = false;
};

// Cells of the first worksheet by reference ("B2").
QMap<QString, XlsxCell> readXlsx(const QString &path)
{
    // An xlsx file is a zip package, and these two members are required of every workbook.
    testsupport::ZipReader zip(path);
    EXPECT_TRUE(zip.names().contains("[Content_Types].xml"));
    EXPECT_TRUE(zip.names().contains("xl/workbook.xml"));
    QStringList shared;
    // Shared strings are optional; without that member the list stays empty and no cell resolves
    // to a shared text.
    if (const auto xml = zip.read("xl/sharedStrings.xml")) {
        QXmlStreamReader r(*xml);
        QString current;
        while (!r.atEnd()) {
            r.readNext();
            // An <si> may hold several <t> runs, which are joined into the one string stored at
            // that index.
            if (r.isStartElement() && r.name() == u"si")
                current.clear();
            else if (r.isStartElement() && r.name() == u"t")
                current += r.readElementText();
            else if (r.isEndElement() && r.name() == u"si")
                shared << current;
        }
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    }
    QMap<QString, XlsxCell> cells;
    const auto sheet = zip.read("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.has_value());
    if (!sheet)
        return cells;
    QXmlStreamReader r(*sheet);
    QString ref;
    bool isString = false;
    while (!r.atEnd()) {
        r.readNext();
        // The r attribute gives the cell reference, and t="s" marks the following <v> as an index
        // into the shared strings rather than a literal value.
        if (r.isStartElement() && r.name() == u"c") {
            ref = r.attributes().value("r").toString();
            isString = r.attributes().value("t") == u"s";
        } else if (r.isStartElement() && r.name() == u"v") {
            const QString v = r.readElementText();
            // Only cells with a <v> are inserted, so tests see an empty cell as an absent key.
            cells.insert(ref, {isString ? shared.value(v.toInt()) : v, isString});
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return cells;
}

class GridExportTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // On failure the test is marked failed with ExportGrid's error text but the path is still
    // returned. An empty rows list exports every row, as the Shown comparison relies on.
    QString exportTo(ExportFormat format, const QString &name, const QList<int> &rows = {})
    {
        const QString p = path(name);
        QString error;
        EXPECT_TRUE(core::ExportGrid(*m_model, Columns, rows, format, p, &error))
            << error.toStdString();
        return p;
    }

    QTemporaryDir m_dir;
    // Built anew for each test, so one test's changes to the model cannot reach another.
    std::unique_ptr<TableModel> m_model = exportModel();
};

const Grid Shown = {
    {"商品编码", "商品名称", "数量", "金额", "备注"},
    {"SP00001", "红富士苹果", "12.5", "1,234.50", "备注"},
    {"SP00002", Awkward, "-3", "0.25", ""},
    {"SP,003", Commas, "9007199254740", "1,000,000.00", Emoji},
};

TEST_F(GridExportTest, TextHtmlAndRtfShowWhatTheGridShows)
{
    // All three of these formats must match Shown exactly, so they carry display text and not raw
    // values.
    EXPECT_EQ(readText(exportTo(ExportFormat::Text, "导出.txt")), Shown);
    EXPECT_EQ(readHtml(exportTo(ExportFormat::Html, "导出.html")), Shown);
    EXPECT_EQ(readRtf(exportTo(ExportFormat::Rtf, "导出.rtf")), Shown);
}

TEST_F(GridExportTest, HtmlEscapesMarkup)
{
    const QString html = QString::fromUtf8(readAll(exportTo(ExportFormat::Html, "x.html")));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    // All five characters special to HTML are escaped, both quote kinds included.
    EXPECT_TRUE(html.contains("A&amp;B &lt;特价&gt; &quot;新&quot; &#39;x&#39;"));
    EXPECT_FALSE(html.contains("<特价>"));
}

TEST_F(GridExportTest, RtfWritesEveryCharacterBeyondAsciiAsUnicodeEscape)
{
    const QByteArray rtf = readAll(exportTo(ExportFormat::Rtf, "x.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // 红 is U+7EA2 (32418); 😀 is the pair D83D DE00, written as signed 16-bit numbers.
    EXPECT_TRUE(rtf.contains("\\u32418?"));
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?"));
    // Braces and backslashes in cells must not end groups.
    TableModel tricky({"a"}, {{"{x}\\y"}});
    const QString p = path("tricky.rtf");
    // One column, model column 0 under header 列; the readback must restore the braces and
    // backslash exactly.
    ASSERT_TRUE(core::ExportGrid(tricky, {{0, "列"}}, {}, ExportFormat::Rtf, p));
    EXPECT_EQ(readRtf(p), (Grid{{"列"}, {"{x}\\y"}}));
}

TEST_F(GridExportTest, CsvWritesNumbersAsNumbers)
{
    QList<QList<bool>> quoted;
    // Unlike Shown, numbers here are raw values, so 1,234.50 becomes 1234.5 and 1,000,000.00
    // becomes 1000000, while texts and headers are the same.
    const Grid csv = readCsv(exportTo(ExportFormat::Csv, "导出.csv"), &quoted);
    const Grid expected = {
        {"商品编码", "商品名称", "数量", "金额", "备注"},
        {"SP00001", "红富士苹果", "12.5", "1234.5", "备注"},
        {"SP00002", Awkward, "-3", "0.25", ""},
        {"SP,003", Commas, "9007199254740", "1000000", Emoji},
    };
    EXPECT_EQ(csv, expected);
    // One list of quoted flags per record, the header included.
    ASSERT_EQ(quoted.size(), 4);
    EXPECT_TRUE(quoted[3][0]);    // the comma in the code
    EXPECT_TRUE(quoted[3][1]);
    EXPECT_FALSE(quoted[1][3]);   // numbers stand bare
    EXPECT_FALSE(quoted[3][2]);
}

TEST_F(GridExportTest, TextAndCsvCellsNeverStartAsFormulas)
{
    struct Case
    {
        QVariant value;
        QString csv;   // the field as a spreadsheet reads it
        QString text;  // the cell of the tab-separated file
    };
    // Per these cases, text starting with =, +, - or @, or with a tab or CR before one, gets a
    // leading apostrophe. In the text file the tab or CR is also written as a space, since it
    // would break the cell. A real number such as -12.5 is left alone, and an '=' later in the
    // text does not count.
    const QList<Case> cases = {
        {"=HYPERLINK(\"http://x\",\"点击\")", "'=HYPERLINK(\"http://x\",\"点击\")",
         "'=HYPERLINK(\"http://x\",\"点击\")"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1+1", "'\t=1+1", "' =1+1"},
        {"\r=1+1", "'\r=1+1", "' =1+1"},
        {-12.5, "-12.5", "-12.5"},
        {"苹果=梨", "苹果=梨", "苹果=梨"},
    };
    QList<QVariantList> rows;
    for (const Case &c : cases)
        rows << QVariantList{c.value};
    TableModel model({"spmc"}, rows);
    const QString csvPath = path("公式.csv");
    const QString textPath = path("公式.txt");
    ASSERT_TRUE(core::ExportGrid(model, {{0, "名称"}}, {}, ExportFormat::Csv, csvPath));
    ASSERT_TRUE(core::ExportGrid(model, {{0, "名称"}}, {}, ExportFormat::Text, textPath));
    const Grid csv = readCsv(csvPath);
    const Grid text = readText(textPath);
    // One more row than cases, for the header.
    ASSERT_EQ(csv.size(), cases.size() + 1);
    ASSERT_EQ(text.size(), cases.size() + 1);
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(csv[i + 1], QStringList{cases[i].csv}) << cases[i].csv.toStdString();
        EXPECT_EQ(text[i + 1], QStringList{cases[i].text}) << cases[i].text.toStdString();
    }
}

TEST_F(GridExportTest, ExcelWorkbookHoldsTextAndNumbers)
{
    // Texts are stored as shared strings, and numbers are stored bare as raw values, so D2 holds
    // 1234.5 and not 1,234.50.
    const QMap<QString, XlsxCell> cells = readXlsx(exportTo(ExportFormat::Excel, "导出.xlsx"));
    auto text = [&](const QString &ref) {
        EXPECT_TRUE(cells.value(ref).isString) << ref.toStdString();
        return cells.value(ref).value;
    };
    auto number = [&](const QString &ref) {
        EXPECT_FALSE(cells.value(ref).isString) << ref.toStdString();
        bool ok = false;
        const double d = cells.value(ref).value.toDouble(&ok);
        EXPECT_TRUE(ok) << ref.toStdString();
        return d;
    };
    EXPECT_EQ(text("A1"), "商品编码");
    EXPECT_EQ(text("E1"), "备注");
    EXPECT_EQ(text("B2"), "红富士苹果");
    EXPECT_DOUBLE_EQ(number("C2"), 12.5);
    EXPECT_DOUBLE_EQ(number("D2"), 1234.5);
    EXPECT_EQ(text("B3"), Awkward);
    EXPECT_DOUBLE_EQ(number("C3"), -3);
    EXPECT_FALSE(cells.contains("E3"));  // an empty cell stays empty
    EXPECT_EQ(text("A4"), "SP,003");
    EXPECT_EQ(text("B4"), Commas);
    EXPECT_DOUBLE_EQ(number("C4"), 9007199254740.0);
    EXPECT_DOUBLE_EQ(number("D4"), 1000000);
    EXPECT_EQ(text("E4"), Emoji);
}

// A zero the grid shows as nothing is nothing in every format; the footer's 合计 comes
// last, its count and sum as numbers where the format holds numbers.
TEST_F(GridExportTest, ZerosAlikeAndTheFooterLast)
{
    TableModel model({"djbh", "je"}, {{"XS-1", 0.0}, {"XS-2", 12.5}});
    // Under "#.##" the 0.0 of XS-1 displays as nothing, so every format below must leave that cell
    // empty.
    model.setDisplayPattern(1, "#.##");
    const QList<core::ExportColumn> columns = {{0, "编号"}, {1, "金额"}};
    // Footer cells follow the export columns by position and land after the last data row.
    const QList<core::ExportCell> footer = {core::ExportCell::ofNumber(2, "2"),
                                            core::ExportCell::ofNumber(12.5, "12.5")};
    const auto write = [&](ExportFormat format, const QString &name) {
        const QString p = path(name);
        QString error;
        EXPECT_TRUE(core::ExportGrid(model, columns, {}, format, p, &error, footer))
            << error.toStdString();
        return p;
    };
    const Grid expected = {{"编号", "金额"}, {"XS-1", ""}, {"XS-2", "12.5"}, {"2", "12.5"}};
    EXPECT_EQ(readText(write(ExportFormat::Text, "z.txt")), expected);
    EXPECT_EQ(readCsv(write(ExportFormat::Csv, "z.csv")), expected);
    EXPECT_EQ(readHtml(write(ExportFormat::Html, "z.html")), expected);
    EXPECT_EQ(readRtf(write(ExportFormat::Rtf, "z.rtf")), expected);
    const auto cells = readXlsx(write(ExportFormat::Excel, "z.xlsx"));
    // The zero shown as nothing writes no cell at all, rather than a 0.
    EXPECT_FALSE(cells.contains("B2"));
    EXPECT_EQ(cells.value("B3").value, "12.5");
    EXPECT_FALSE(cells.value("A4").isString);
    EXPECT_EQ(cells.value("A4").value, "2");
    EXPECT_EQ(cells.value("B4").value, "12.5");
    // Nothing follows the footer in row 4.
    EXPECT_FALSE(cells.contains("A5"));
}

TEST_F(GridExportTest, SelectionAndColumnChoice)
{
    // Columns can be picked and reordered, and rows {2, 0} come out in the given order, not the
    // model's.
    const QList<core::ExportColumn> two = {{1, "名称"}, {0, "编码"}};
    const QString p = path("sel.txt");
    ASSERT_TRUE(core::ExportGrid(*m_model, two, {2, 0}, ExportFormat::Text, p));
    const Grid expected = {{"名称", "编码"}, {Commas, "SP,003"}, {"红富士苹果", "SP00001"}};
    EXPECT_EQ(readText(p), expected);

    const QString x = path("sel.xlsx");
    // The single selected row lands in sheet row 2, right under the header.
    ASSERT_TRUE(core::ExportGrid(*m_model, two, {1}, ExportFormat::Excel, x));
    const auto cells = readXlsx(x);
    EXPECT_EQ(cells.value("A2").value, Awkward);
    EXPECT_EQ(cells.value("B2").value, "SP00002");
    EXPECT_FALSE(cells.contains("A3"));
}

TEST_F(GridExportTest, OverwritesAndReportsFailure)
{
    const QString p = path("again.csv");
    QFile old(p);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A longer old file, so any bytes left after the new content would break the CSV read below.
    old.write(QByteArray(10000, 'x'));
    old.close();
    exportTo(ExportFormat::Csv, "again.csv");
    EXPECT_EQ(readCsv(p).size(), 4);

    QString error;
    for (ExportFormat f : {ExportFormat::Text, ExportFormat::Excel, ExportFormat::Rtf}) {
        error.clear();
        // A file inside a directory that does not exist: each format must return false and fill in
        // the error text.
        EXPECT_FALSE(core::ExportGrid(*m_model, Columns, {}, f, path("no/such/dir/x"), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // An Excel export that fails leaves no partial file behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// An export holds the shop's figures: whatever the umask, in every format, and also over a
// file that others could read, only its owner reads it.
TEST_F(GridExportTest, ExportsAreTheirOwnersAlone)
{
    // With umask 022 new files would be readable by group and others. The guard restores the old
    // mask even when an ASSERT returns early.
    const mode_t oldMask = ::umask(022);
    const auto putMaskBack = qScopeGuard([oldMask] { ::umask(oldMask); });
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    for (ExportFormat f : {ExportFormat::Rtf, ExportFormat::Excel, ExportFormat::Html,
                           ExportFormat::Text, ExportFormat::Csv}) {
        SCOPED_TRACE(core::exportExtension(f).toStdString());
        const QString name = QStringLiteral("list.") + core::exportExtension(f);
        const QString fresh = exportTo(f, name);
        EXPECT_EQ(fileMode(fresh), 0600);
        // Widening the file to 0644 checks that an export over an existing file also narrows it
        // back to 0600.
        ASSERT_TRUE(QFile::setPermissions(fresh, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
        exportTo(f, name);
        EXPECT_EQ(fileMode(fresh), 0600);
    }
}

TEST(ExportNamingTest, ExtensionAppendedUnlessTheNameEndsInIt)
{
    struct Case
    {
        QString chosen;
        ExportFormat format;
        QString expected;
    };
    // The extension is appended unless the name already ends in this format's extension letters,
    // compared case-insensitively and even without a dot, so listrtf stays as it is. Another
    // format's extension does not count, so list.xls gets .xlsx added.
    const Case cases[] = {
        {"list", ExportFormat::Html, "list.html"},
        {"list.HTML", ExportFormat::Html, "list.HTML"},
        {"listrtf", ExportFormat::Rtf, "listrtf"},
        {"/tmp/报表", ExportFormat::Excel, "/tmp/报表.xlsx"},
        {"list.xls", ExportFormat::Excel, "list.xls.xlsx"},
        {"a.txt", ExportFormat::Csv, "a.txt.csv"},
        {"a.Csv", ExportFormat::Csv, "a.Csv"},
        {"新文件", ExportFormat::Text, "新文件.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::exportFileName(c.chosen, c.format), c.expected) << c.chosen.toStdString();
}

TEST(ExportNamingTest, TypedExtensionOfAnOfferedFormatChoosesIt)
{
    struct Case
    {
        QString chosen;
        ExportFormat filter;
        ExportFormat expected;
    };
    // A name ending in a dot and one of the five extensions picks that format over the chosen
    // filter, in any case. An unknown extension, a dot only in a directory name, or a bare ending
    // such as listrtf keeps the filter.
    const Case cases[] = {
        {"sales.csv", ExportFormat::Rtf, ExportFormat::Csv},
        {"/tmp/a.b/报表.XLSX", ExportFormat::Text, ExportFormat::Excel},
        {"page.html", ExportFormat::Csv, ExportFormat::Html},
        {"a.txt", ExportFormat::Csv, ExportFormat::Text},
        {"list.doc", ExportFormat::Rtf, ExportFormat::Rtf},
        {"list.xls", ExportFormat::Excel, ExportFormat::Excel},
        {"/tmp/a.csv/list", ExportFormat::Html, ExportFormat::Html},
        {"listrtf", ExportFormat::Csv, ExportFormat::Csv},
        {"新文件", ExportFormat::Text, ExportFormat::Text},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(core::exportFormatOfName(c.chosen, c.filter), c.expected)
            << c.chosen.toStdString();
    }
}

TEST(ExportNamingTest, FiveDialogEntriesInOrder)
{
    // Entries count from 1 in the order rtf, xlsx, html, txt and csv, and each filter ends with
    // its pattern, for example entry 2 ends in "(*.xlsx)". Entries 0 and 6 give no format.
    const QStringList filters = core::exportFilters();
    ASSERT_EQ(filters.size(), 5);
    const QStringList ext = {"rtf", "xlsx", "html", "txt", "csv"};
    for (int entry = 1; entry <= 5; ++entry) {
        const auto f = core::exportFormatOfEntry(entry);
        ASSERT_TRUE(f);
        EXPECT_EQ(core::exportExtension(*f), ext[entry - 1]);
        EXPECT_TRUE(filters[entry - 1].endsWith("(*." + ext[entry - 1] + ")"));
    }
    EXPECT_FALSE(core::exportFormatOfEntry(0));
    EXPECT_FALSE(core::exportFormatOfEntry(6));
    // The default name carries no extension, and exportFileName adds the chosen format's
    // extension, as the 新文件 case above shows.
    EXPECT_EQ(core::ExportDefaultName, "新文件");
}

} // namespace
