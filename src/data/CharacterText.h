#pragma once

#include <QString>
#include <QStringView>

namespace data {

/// Text columns count characters (code points), not UTF-16 units: a
/// character outside the basic plane is one character, but two units.
inline qsizetype characterCount(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return n;
}

/// The first `width` characters, never cutting a character in two.
inline QString leftCharacters(const QString &text, qsizetype width)
{
    qsizetype i = 0;
    for (qsizetype n = 0; i < text.size() && n < width; ++n) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            i += 2;
        else
            ++i;
    }
    return text.left(i);
}

/// The text on one line: every line break (CR LF as one, CR, LF, vertical
/// tab, form feed, next line, line and paragraph separator) becomes a blank.
inline QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text.at(i).unicode()) {
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += u' ';
            break;
        case u'\n':
        case u'\v':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            out += u' ';
            break;
        default:
            out += text.at(i);
        }
    }
    return out;
}

} // namespace data
