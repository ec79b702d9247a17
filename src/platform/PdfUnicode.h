#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

/// Characters beyond the first 65,536 (emoji, for one) that a document drew
/// in one font, each once, in the order they were first drawn.
struct FontCharacters {
    QString family;
    QList<char32_t> characters;
};

/// Qt's PDF writer reads the text of a glyph back from its font's table of
/// 16-bit characters only, so glyphs of characters beyond it print but have
/// no text: a reader of the PDF finds nothing where an emoji stands. This
/// adds their text to the fonts' character maps (the glyphs of those
/// characters are the ones the maps leave out, numbered in the order they
/// were first drawn). The PDF comes back unchanged when there is nothing to
/// add or its structure is not the one the writer makes.
QByteArray addWideCharacterText(const QByteArray &pdf, const QList<FontCharacters> &fonts);

} // namespace platform
