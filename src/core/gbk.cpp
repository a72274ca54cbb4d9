#include "core/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace core {

namespace {

// GBK comes from ICU. Should a Qt build lack it, GB18030 is its superset: GBK text
// encodes to the same bytes there (the euro sign aside).
const char *codecName()
{
    static const char *const name = QStringEncoder("GBK").isValid() ? "GBK" : "GB18030";
    return name;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder(codecName(), QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder(codecName(), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace core
