#include "core/gbk.h"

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

QStringEncoder gbkEncoder()
{
    return QStringEncoder(codecName(), QStringConverter::Flag::Stateless);
}

QStringDecoder gbkDecoder()
{
    return QStringDecoder(codecName(), QStringConverter::Flag::Stateless);
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder = gbkEncoder();
    return encoder.encode(text);
}

QString fromGbk(const QByteArray &bytes)
{
    // Opening the codec by its name looks it up in ICU's tables, which costs more than
    // decoding a short text: a reading of many values keeps one decoder per thread, emptied
    // of what a text before it may have left.
    thread_local QStringDecoder decoder = gbkDecoder();
    decoder.resetState();
    return decoder.decode(bytes);
}

} // namespace core
