#include "messaging/Rtf.h"

#include "core/Cp1252.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace rtf {

bool estRtf(QByteArrayView octets) {
    qsizetype i = 0;
    while (i < octets.size() &&
           (octets[i] == ' ' || octets[i] == '\t' || octets[i] == '\r' || octets[i] == '\n'))
        ++i;
    return octets.sliced(i).startsWith("{\\rtf");
}

namespace {

// The program's own default look: Courier New 10 pt.
constexpr QLatin1StringView kFontePrincipale("Courier New");
constexpr int kDemiPointsPrincipaux = 20;

// What a run looks like in RTF terms: indexes into the font and colour tables (colour 0 = auto).
struct Style {
    int fonte = 0;
    int demiPoints = kDemiPointsPrincipaux;
    int couleur = 0;
    bool gras = false;
    bool italique = false;
    bool souligne = false;
    bool lien = false;
    QString href;
};

// The state the RTF reader is in at a point of the output; -1 is "not said yet".
struct Etat {
    int fonte = -1;
    int demiPoints = -1;
    int couleur = -1;
    bool gras = false;
    bool italique = false;
    bool souligne = false;
};

// Characters a peer cannot hold in a message: Qt's frame markers and object placeholders, and
// control characters other than the tab.
bool aOmettre(char16_t c) {
    return (c < 0x20 && c != '\t') || c == 0x7F || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC;
}

class Ecrivain {
public:
    explicit Ecrivain(const QTextDocument& document) : m_document(document) {
        const QFont defaut = document.defaultFont();
        m_familleDefaut = defaut.family().isEmpty() ? QString(kFontePrincipale) : defaut.family();
        m_demiPointsDefaut = demiPointsDe(defaut.pointSizeF(), defaut.pixelSize(), kDemiPointsPrincipaux);
        m_grasDefaut = defaut.bold();
        m_italiqueDefaut = defaut.italic();
        m_fontes.append(m_familleDefaut);
        m_indexFontes.insert(m_familleDefaut, 0);
    }

    QByteArray ecrire() {
        // The tables come first, so every run is styled before anything is written.
        for (QTextBlock b = m_document.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                style(it.fragment().charFormatIndex(), it.fragment().charFormat());

        m_sortie.reserve(m_document.characterCount() * 11 / 10 + 512);
        ecrireEntete();
        int alignement = 'l';
        for (QTextBlock b = m_document.begin(); b.isValid(); b = b.next()) {
            const int a = codeAlignement(b.blockFormat().alignment());
            if (a != alignement) {
                motDeControle("\\q");
                m_sortie += char(a);
                alignement = a;
            }
            const QString texte = b.text();
            const int debutBloc = b.position();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const Style& s = style(f.charFormatIndex(), f.charFormat());
                if (m_lienOuvert && (!s.lien || s.href != m_href))
                    fermerLien();
                if (s.lien && !m_lienOuvert)
                    ouvrirLien(s.href);
                changerEtat(s);
                ecrireTexte(QStringView(texte).sliced(f.position() - debutBloc, f.length()));
            }
            if (m_lienOuvert)
                fermerLien();
            m_sortie += "\\par\n";
            m_motEnCours = false;
        }
        m_sortie += '}';
        return m_sortie;
    }

private:
    static int demiPointsDe(double points, int pixels, int defaut) {
        if (!(points > 0))          // unset, or not a number
            points = pixels * 0.75; // at 96 dots per inch
        if (!(points > 0))
            return defaut;
        return static_cast<int>(std::lround(std::clamp(points * 2, 2.0, 3276.0)));
    }

    static int codeAlignement(Qt::Alignment a) {
        if (a & Qt::AlignHCenter)
            return 'c';
        if (a & Qt::AlignJustify)
            return 'j';
        if (a & Qt::AlignRight)
            return 'r';
        return 'l';
    }

    // The style of a format, worked out once per format of the document.
    const Style& style(int indexFormat, const QTextCharFormat& format) {
        if (indexFormat >= 0 && indexFormat < static_cast<int>(m_indexStyles.size()) &&
            m_indexStyles[indexFormat] >= 0)
            return m_styles[m_indexStyles[indexFormat]];
        Style s;
        QString famille;
        const QStringList familles = format.property(QTextFormat::FontFamilies).toStringList();
        if (!familles.isEmpty())
            famille = familles.first();
        if (famille.isEmpty())
            famille = format.stringProperty(QTextFormat::FontFamily);
        s.fonte = indexFonte(famille.isEmpty() ? m_familleDefaut : famille);
        s.demiPoints = demiPointsDe(format.doubleProperty(QTextFormat::FontPointSize),
                                    format.intProperty(QTextFormat::FontPixelSize), m_demiPointsDefaut);
        s.gras =
            format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() > QFont::Medium : m_grasDefaut;
        s.italique = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : m_italiqueDefaut;
        s.souligne = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
        // A link with no target has nothing to lead to: it goes as the text it shows.
        s.lien = format.isAnchor() && !format.anchorHref().isEmpty();
        if (s.lien)
            s.href = format.anchorHref();
        const QBrush avant = format.foreground();
        if (format.hasProperty(QTextFormat::ForegroundBrush) && avant.style() != Qt::NoBrush)
            s.couleur = indexCouleur(avant.color());
        else if (s.lien)
            s.couleur = indexCouleur(QColor(0, 0, 255));
        m_styles.push_back(std::move(s));
        if (indexFormat >= 0) {
            if (indexFormat >= static_cast<int>(m_indexStyles.size()))
                m_indexStyles.resize(indexFormat + 1, -1);
            m_indexStyles[indexFormat] = static_cast<int>(m_styles.size()) - 1;
        }
        return m_styles.back();
    }

    int indexFonte(const QString& famille) {
        const auto it = m_indexFontes.constFind(famille);
        if (it != m_indexFontes.cend())
            return *it;
        m_fontes.append(famille);
        m_indexFontes.insert(famille, static_cast<int>(m_fontes.size()) - 1);
        return static_cast<int>(m_fontes.size()) - 1;
    }

    int indexCouleur(const QColor& c) {
        const QRgb rgb = c.toRgb().rgb() & 0xFFFFFF;
        const auto it = m_indexCouleurs.constFind(rgb);
        if (it != m_indexCouleurs.cend())
            return *it;
        m_couleurs.append(rgb);
        m_indexCouleurs.insert(rgb, static_cast<int>(m_couleurs.size())); // 0 is auto
        return static_cast<int>(m_couleurs.size());
    }

    void ecrireEntete() {
        m_sortie += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl";
        for (qsizetype i = 0; i < m_fontes.size(); ++i) {
            m_sortie += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            m_motEnCours = false;
            QString nom = m_fontes[i];
            nom.remove(QLatin1Char(';'));
            ecrireTexte(nom);
            m_sortie += ";}";
        }
        m_sortie += "}\n{\\colortbl ;";
        for (const QRgb c : std::as_const(m_couleurs))
            m_sortie += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                        "\\blue" + QByteArray::number(qBlue(c)) + ';';
        m_sortie += "}\n\\viewkind4\\uc1\\pard";
        m_motEnCours = true;
    }

    void motDeControle(const char* mot) {
        m_sortie += mot;
        m_motEnCours = true;
    }
    void motDeControle(const char* mot, int valeur) {
        m_sortie += mot;
        m_sortie += QByteArray::number(valeur);
        m_motEnCours = true;
    }

    void changerEtat(const Style& s) {
        if (s.fonte != m_etat.fonte)
            motDeControle("\\f", s.fonte);
        if (s.demiPoints != m_etat.demiPoints)
            motDeControle("\\fs", s.demiPoints);
        if (s.gras != m_etat.gras)
            motDeControle(s.gras ? "\\b" : "\\b0");
        if (s.italique != m_etat.italique)
            motDeControle(s.italique ? "\\i" : "\\i0");
        if (s.souligne != m_etat.souligne)
            motDeControle(s.souligne ? "\\ul" : "\\ulnone");
        if (s.couleur != m_etat.couleur)
            motDeControle("\\cf", s.couleur);
        m_etat = {s.fonte, s.demiPoints, s.couleur, s.gras, s.italique, s.souligne};
    }

    // The field's group restores the state the reader had before it: so does the writer.
    void ouvrirLien(const QString& href) {
        m_sortie += "{\\field{\\*\\fldinst{HYPERLINK \"";
        QString cible;
        cible.reserve(href.size());
        for (const QChar c : href) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                cible += QLatin1Char('\\');
            cible += c;
        }
        m_motEnCours = false;
        ecrireTexte(cible);
        m_sortie += "\"}}{\\fldrslt{";
        m_motEnCours = false;
        m_lienOuvert = true;
        m_href = href;
        m_etatAvantLien = m_etat;
    }

    void fermerLien() {
        m_sortie += "}}}";
        m_motEnCours = false;
        m_lienOuvert = false;
        m_etat = m_etatAvantLien;
    }

    // The Windows-1252 byte of a character outside ASCII, or -1; remembered, as accents repeat.
    int octetCp1252(char16_t c) {
        if (c < 0x100) {
            qint16& connu = m_octetsLatin1[c];
            if (connu == kInconnu)
                connu = encoder(c);
            return connu;
        }
        auto it = m_octetsAutres.constFind(c);
        if (it == m_octetsAutres.cend())
            it = m_octetsAutres.insert(c, encoder(c));
        return *it;
    }
    static qint16 encoder(char16_t c) {
        const QByteArray octet = cp1252::encode(QStringView(&c, 1));
        return octet == "?" ? qint16(-1) : qint16(static_cast<unsigned char>(octet[0]));
    }

    void ecrireTexte(QStringView texte) {
        static constexpr char kHex[] = "0123456789abcdef";
        for (qsizetype i = 0; i < texte.size(); ++i) {
            const char16_t c = texte[i].unicode();
            if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}') {
                if (m_motEnCours) {
                    m_sortie += ' ';
                    m_motEnCours = false;
                }
                // The whole stretch of plain ASCII at once.
                qsizetype j = i + 1;
                while (j < texte.size()) {
                    const char16_t d = texte[j].unicode();
                    if (d < 0x20 || d >= 0x7F || d == '\\' || d == '{' || d == '}')
                        break;
                    ++j;
                }
                const qsizetype n = m_sortie.size();
                m_sortie.resize(n + (j - i));
                char* p = m_sortie.data() + n;
                for (qsizetype k = i; k < j; ++k)
                    *p++ = static_cast<char>(texte[k].unicode());
                i = j - 1;
            } else if (c == '\\' || c == '{' || c == '}') {
                m_sortie += '\\';
                m_sortie += static_cast<char>(c);
                m_motEnCours = false;
            } else if (c == '\t') {
                motDeControle("\\tab");
            } else if (c == QChar::LineSeparator) {
                motDeControle("\\line");
            } else if (aOmettre(c)) {
                continue;
            } else {
                const int octet = octetCp1252(c);
                if (octet >= 0) {
                    const auto b = static_cast<unsigned char>(octet);
                    m_sortie += "\\'";
                    m_sortie += kHex[b >> 4];
                    m_sortie += kHex[b & 0xF];
                    m_motEnCours = false;
                } else {
                    // Signed 16 bits, each half of a surrogate pair on its own; '?' for readers
                    // that do not know \u.
                    m_sortie += "\\u";
                    m_sortie += QByteArray::number(static_cast<int>(static_cast<qint16>(c)));
                    m_sortie += '?';
                    m_motEnCours = false;
                }
            }
        }
    }

    const QTextDocument& m_document;
    QString m_familleDefaut;
    int m_demiPointsDefaut = kDemiPointsPrincipaux;
    bool m_grasDefaut = false;
    bool m_italiqueDefaut = false;
    QStringList m_fontes;
    QHash<QString, int> m_indexFontes;
    QList<QRgb> m_couleurs;
    QHash<QRgb, int> m_indexCouleurs;
    std::vector<Style> m_styles;
    std::vector<int> m_indexStyles; // format index of the document -> m_styles
    static constexpr qint16 kInconnu = -2;
    std::array<qint16, 256> m_octetsLatin1 = [] {
        std::array<qint16, 256> t{};
        t.fill(kInconnu);
        return t;
    }();
    QHash<char16_t, qint16> m_octetsAutres;
    QByteArray m_sortie;
    bool m_motEnCours = false; // a control word was written last: text needs a space first
    Etat m_etat;
    Etat m_etatAvantLien;
    bool m_lienOuvert = false;
    QString m_href;
};

} // namespace

QByteArray ecrire(const QTextDocument& document) {
    return Ecrivain(document).ecrire();
}

} // namespace rtf
