#include "sales_window_support.h"

#include "core/formats.h"
#include "documents/forms/order_window.h"
#include "documents/forms/purchase_return_window.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/settlement_window.h"
#include "documents/forms/trade_document_window.h"
#include "support/qt_test_registry.h"
#include "ui/grid_model.h"

#include <QScopeGuard>

#include <functional>
#include <memory>

using documents::forms::DocumentFrame;

// Every document window shows a kind of value in one format: a quantity, a unit price, an
// amount and a discount read the same on a sale, a receipt, the returns, the orders and
// the settlements ("30", "1", "1318.00" beside "3020.00").
class LineFormatsWindowTest : public QObject
{
    Q_OBJECT

    template<typename Window>
    static std::unique_ptr<DocumentFrame> make(db::Connection &conn)
    {
        return std::make_unique<Window>(conn);
    }

private Q_SLOTS:
    void oneFormatPerKindOfValue()
    {
        OPEN_SALES_SET(conn)
        using Make = std::function<std::unique_ptr<DocumentFrame>(db::Connection &)>;
        const struct
        {
            const char *name;
            int djlx;
            Make window;
        } windows[] = {
            {"进货单", 1, &make<documents::forms::Tjhd>},
            {"进货退货单", 2, &make<documents::forms::Tjhthd>},
            {"销售单", 4, &make<documents::forms::Txsd>},
            {"销售退货单", 5, &make<documents::forms::Txsthd>},
            {"进货订单", 0, &make<documents::forms::Tjhdd>},
            {"销售订单", 0, &make<documents::forms::Txsdd>},
            {"付款单", 3, &make<documents::forms::Tfkd>},
            {"收款单", 6, &make<documents::forms::Tskd>},
        };
        // The kind of each value column the windows show.
        const struct
        {
            const char *field;
            QString format;
            double value;
            const char *shown;
        } kinds[] = {
            {"sl", core::FormatQuantity, 30, "30"},
            {"jhsl", core::FormatQuantity, 30, "30"},
            {"zk", core::FormatQuantity, 1, "1"},
            {"dj", QStringLiteral("0.00"), 12.5, "12.50"},
            {"zkdj", QStringLiteral("0.00"), 12.5, "12.50"},
            {"je", QStringLiteral("0.00"), 3020, "3020.00"},
            {"zkje", QStringLiteral("0.00"), 3020, "3020.00"},
            {"hsje", QStringLiteral("0.00"), 3020, "3020.00"},
            {"jsje", QStringLiteral("0.00"), 1318, "1318.00"},
            {"ye", QStringLiteral("0.00"), 1318, "1318.00"},
        };
        for (const auto &w : windows) {
            salestest::openDocument(1, w.djlx);
            const std::unique_ptr<DocumentFrame> frame = w.window(conn);
            const QAbstractItemModel *lines = frame->lineModel();
            int seen = 0;
            for (const auto &k : kinds) {
                const int column = frame->lineModel()->columnOf(QLatin1String(k.field));
                if (column < 0)
                    continue;
                ++seen;
                const QString format
                    = lines->headerData(column, Qt::Horizontal, ui::DisplayFormatRole).toString();
                const QString where = QStringLiteral("%1 %2").arg(QString::fromUtf8(w.name),
                                                                  QLatin1String(k.field));
                QVERIFY2(format == k.format, qPrintable(where + QLatin1Char(' ') + format));
                QCOMPARE(core::formatNumber(k.value, format), QString::fromUtf8(k.shown));
            }
            QVERIFY2(seen >= 2, w.name);
        }
    }
};

JXC_QTEST(LineFormatsWindowTest)
#include "line_formats_window_test.moc"
