// Rich text of the messages as RTF, the form the existing peers send and read: a writer that
// produces what a Windows rich-edit control writes, and a reader for that and for the RTF of
// common word processors. No widget here: both sides work on a QTextDocument.
//
// What travels: paragraphs and their alignment, font family and size, bold, italic, underline,
// text colour, and links. In the document a link is a character format with isAnchor() true
// and anchorHref() set (the program sets it to the visible text), underlined and blue; in RTF it
// is a HYPERLINK field. A line break inside a paragraph is U+2028 in the document, \line in RTF.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace rtf {

// ok false: the bytes are not RTF, the document is untouched and erreur says so. ok true with
// erreur set: the input was damaged; the document holds what could be read and erreur says
// what was wrong. ok true with erreur empty: read in full.
struct Lecture {
    bool ok = false;
    QString erreur;
};

// Starts, after optional blanks, with "{\rtf".
bool estRtf(QByteArrayView octets);

// The RTF of the whole document (Windows-1252, characters outside it as \u). Unset font
// attributes take the document's default font, or Courier New 10 pt when it has none.
QByteArray ecrire(const QTextDocument& document);

// Replaces the document's content with the RTF's (the undo history is cleared). Every run gets
// an explicit font family (when the RTF names one), size, weight, slant and underline; a link is
// underlined, and blue when it has no colour of its own. Linear in the input, whatever the input.
Lecture lire(QByteArrayView rtf, QTextDocument& document);

} // namespace rtf
