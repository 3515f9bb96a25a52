// The reader of rtf::lire: one pass over the bytes with an explicit stack of group states, so that
// neither the depth of the groups nor the length of the input can make it recurse or go back.
#include "core/Cp1252.h"
#include "core/o_Fonctions.h"
#include "messaging/Rtf.h"

#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rtf {

namespace {

// Deeper groups are read as if their braces were not there.
constexpr int kProfondeurMax = 1000;
// Every parameter is clamped to this before use.
constexpr qint64 kParametreMax = 1'000'000'000;
constexpr int kDemiPointsRtf = 24; // the size of text that names none
constexpr int kPageAnsi = 1252;

enum class Destination : quint8 { Texte, Fontes, Couleurs, Instruction };

enum class Action : quint8 {
    Sauter, // a destination that holds no text of the message
    Caractere,
    Paragraphe,
    Gras,
    Italique,
    Souligne,
    SansSouligne,
    Cache,
    Plain,
    Pard,
    Fonte,
    Taille,
    Couleur,
    Aligner,
    Unicode,
    Uc,
    Bin,
    Page,
    Ansicpg,
    Deff,
    Fcharset,
    Cpg,
    Rouge,
    Vert,
    Bleu,
    TableFontes,
    TableCouleurs,
    Champ,
    Instruction,
    Resultat,
};

struct Mot {
    std::string_view nom;
    Action action;
    char16_t valeur = 0; // the character, alignment or code page of the word
};

// Every word the reader acts on; any other is ignored.
constexpr auto kMots = std::to_array<Mot>({
    {"aftncn", Action::Sauter},
    {"aftnsep", Action::Sauter},
    {"aftnsepc", Action::Sauter},
    {"annotation", Action::Sauter},
    {"ansi", Action::Page, kPageAnsi},
    {"ansicpg", Action::Ansicpg},
    {"atnauthor", Action::Sauter},
    {"atndate", Action::Sauter},
    {"atnicn", Action::Sauter},
    {"atnid", Action::Sauter},
    {"atnparent", Action::Sauter},
    {"atnref", Action::Sauter},
    {"atntime", Action::Sauter},
    {"author", Action::Sauter},
    {"b", Action::Gras},
    {"bin", Action::Bin},
    {"bkmkend", Action::Sauter},
    {"bkmkstart", Action::Sauter},
    {"blue", Action::Bleu},
    {"bullet", Action::Caractere, 0x2022},
    {"buptim", Action::Sauter},
    {"cell", Action::Caractere, '\t'},
    {"cf", Action::Couleur},
    {"colortbl", Action::TableCouleurs},
    {"comment", Action::Sauter},
    {"company", Action::Sauter},
    {"cpg", Action::Cpg},
    {"creatim", Action::Sauter},
    {"datafield", Action::Sauter},
    {"datastore", Action::Sauter},
    {"deff", Action::Deff},
    {"doccomm", Action::Sauter},
    {"docvar", Action::Sauter},
    {"emdash", Action::Caractere, 0x2014},
    {"emspace", Action::Caractere, 0x2003},
    {"endash", Action::Caractere, 0x2013},
    {"enspace", Action::Caractere, 0x2002},
    {"f", Action::Fonte},
    {"falt", Action::Sauter},
    {"fcharset", Action::Fcharset},
    {"field", Action::Champ},
    {"filetbl", Action::Sauter},
    {"fldinst", Action::Instruction},
    {"fldrslt", Action::Resultat},
    {"fonttbl", Action::TableFontes},
    {"footer", Action::Sauter},
    {"footerf", Action::Sauter},
    {"footerl", Action::Sauter},
    {"footerr", Action::Sauter},
    {"footnote", Action::Sauter},
    {"fs", Action::Taille},
    {"ftncn", Action::Sauter},
    {"ftnsep", Action::Sauter},
    {"ftnsepc", Action::Sauter},
    {"generator", Action::Sauter},
    {"green", Action::Vert},
    {"header", Action::Sauter},
    {"headerf", Action::Sauter},
    {"headerl", Action::Sauter},
    {"headerr", Action::Sauter},
    {"hlinkbase", Action::Sauter},
    {"i", Action::Italique},
    {"info", Action::Sauter},
    {"keywords", Action::Sauter},
    {"latentstyles", Action::Sauter},
    {"ldblquote", Action::Caractere, 0x201C},
    {"line", Action::Caractere, 0x2028},
    {"listoverridetable", Action::Sauter},
    {"listtable", Action::Sauter},
    {"lquote", Action::Caractere, 0x2018},
    {"ltrmark", Action::Caractere, 0x200E},
    {"mac", Action::Page, 10000},
    {"manager", Action::Sauter},
    {"mmathPr", Action::Sauter},
    {"nestcell", Action::Caractere, '\t'},
    {"nonshppict", Action::Sauter},
    {"object", Action::Sauter},
    {"operator", Action::Sauter},
    {"par", Action::Paragraphe},
    {"pard", Action::Pard},
    {"pc", Action::Page, 437},
    {"pca", Action::Page, 850},
    {"pgdsctbl", Action::Sauter},
    {"pict", Action::Sauter},
    {"plain", Action::Plain},
    {"pn", Action::Sauter},
    {"pnseclvl", Action::Sauter},
    {"printim", Action::Sauter},
    {"private", Action::Sauter},
    {"qc", Action::Aligner, 'c'},
    {"qj", Action::Aligner, 'j'},
    {"ql", Action::Aligner, 'l'},
    {"qmspace", Action::Caractere, 0x2005},
    {"qr", Action::Aligner, 'r'},
    {"rdblquote", Action::Caractere, 0x201D},
    {"red", Action::Rouge},
    {"revtbl", Action::Sauter},
    {"revtim", Action::Sauter},
    {"row", Action::Paragraphe},
    {"rquote", Action::Caractere, 0x2019},
    {"rsidtbl", Action::Sauter},
    {"rtlmark", Action::Caractere, 0x200F},
    {"rxe", Action::Sauter},
    {"shpinst", Action::Sauter},
    {"sp", Action::Sauter},
    {"stylesheet", Action::Sauter},
    {"subject", Action::Sauter},
    {"tab", Action::Caractere, '\t'},
    {"tc", Action::Sauter},
    {"template", Action::Sauter},
    {"themedata", Action::Sauter},
    {"title", Action::Sauter},
    {"txe", Action::Sauter},
    {"u", Action::Unicode},
    {"uc", Action::Uc},
    {"ul", Action::Souligne},
    {"uld", Action::Souligne},
    {"uldash", Action::Souligne},
    {"uldashd", Action::Souligne},
    {"uldashdd", Action::Souligne},
    {"uldb", Action::Souligne},
    {"ulhwave", Action::Souligne},
    {"ulldash", Action::Souligne},
    {"ulnone", Action::SansSouligne},
    {"ulth", Action::Souligne},
    {"ulthd", Action::Souligne},
    {"ulthdash", Action::Souligne},
    {"ulthdashd", Action::Souligne},
    {"ulthdashdd", Action::Souligne},
    {"ulthldash", Action::Souligne},
    {"ululdbwave", Action::Souligne},
    {"ulw", Action::Souligne},
    {"ulwave", Action::Souligne},
    {"userprops", Action::Sauter},
    {"v", Action::Cache},
    {"xe", Action::Sauter},
    {"xmlnstbl", Action::Sauter},
    {"zwj", Action::Caractere, 0x200D},
    {"zwnj", Action::Caractere, 0x200C},
});

constexpr quint32 empreinte(std::string_view mot) {
    quint32 h = 2166136261u;
    for (const char c : mot)
        h = (h ^ static_cast<uchar>(c)) * 16777619u;
    return h;
}

// kMots by hash, open addressing: the index of each word, 0xFF where none is.
constexpr size_t kTailleTableMots = 512;
constexpr std::array<quint8, kTailleTableMots> kTableMots = [] {
    std::array<quint8, kTailleTableMots> t{};
    t.fill(0xFF);
    for (size_t i = 0; i < kMots.size(); ++i) {
        size_t h = empreinte(kMots[i].nom) % kTailleTableMots;
        while (t[h] != 0xFF)
            h = (h + 1) % kTailleTableMots;
        t[h] = static_cast<quint8>(i);
    }
    return t;
}();
static_assert(kMots.size() < 0xFF && kMots.size() * 2 < kTailleTableMots);

const Mot* chercherMot(std::string_view nom) {
    for (size_t h = empreinte(nom) % kTailleTableMots;; h = (h + 1) % kTailleTableMots) {
        const quint8 k = kTableMots[h];
        if (k == 0xFF)
            return nullptr;
        if (kMots[k].nom == nom)
            return &kMots[k];
    }
}

// The code pages of the \fcharset values; the others use the document's own.
constexpr std::pair<int, int> kPagesDesJeux[] = {
    {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950}, {161, 1253}, {162, 1254}, {163, 1258},
    {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {255, 437},
};

int pageDuJeu(qint64 jeu) {
    for (const auto& [j, page] : kPagesDesJeux)
        if (j == jeu)
            return page;
    return 0;
}

// Qt's names of the code pages it may know; the others are read as Windows-1252.
constexpr std::pair<int, const char*> kNomsDePages[] = {
    {437, "IBM437"},        {850, "IBM850"},        {852, "IBM852"},        {866, "IBM866"},
    {874, "windows-874"},   {932, "Shift_JIS"},     {936, "GBK"},           {949, "windows-949"},
    {950, "Big5"},          {1250, "windows-1250"}, {1251, "windows-1251"}, {1253, "windows-1253"},
    {1254, "windows-1254"}, {1255, "windows-1255"}, {1256, "windows-1256"}, {1257, "windows-1257"},
    {1258, "windows-1258"}, {10000, "macintosh"},
};

const char* nomDePage(int page) {
    for (const auto& [p, nom] : kNomsDePages)
        if (p == page)
            return nom;
    return nullptr;
}

// The first byte of a two-byte character in the East Asian code pages.
bool estOctetDeTete(int page, uchar b) {
    if (page == 932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return (page == 936 || page == 949 || page == 950) && b >= 0x81 && b <= 0xFE;
}

// Characters a document must not receive from outside: control characters other than the tab,
// Qt's own frame markers and object placeholder, and the paragraph separator.
bool estAdmis(char16_t c) {
    return (c >= 0x20 || c == '\t') && c != 0x7F && c != 0xFDD0 && c != 0xFDD1 && c != 0xFFFC &&
           c != QChar::ParagraphSeparator;
}

// Printable ASCII that stands for itself in RTF text.
constexpr std::array<bool, 256> kImprimable = [] {
    std::array<bool, 256> t{};
    for (int b = 0x20; b < 0x7F; ++b)
        t[b] = b != '\\' && b != '{' && b != '}';
    return t;
}();

struct PageDeCode {
    int numero = kPageAnsi;
    bool doubleOctet = false;
    std::array<char16_t, 256> table{};
    QStringDecoder decodeur; // only for the two-byte characters
};

// The state a group opens with and its closing brace restores.
struct Etat {
    Destination destination = Destination::Texte;
    bool gras = false;
    bool italique = false;
    bool souligne = false;
    bool cache = false;
    bool ouvreChamp = false; // a \field of this group: its end drops the field
    char alignement = 'l';
    int fonte = -1; // -1: the document's default font
    int demiPoints = kDemiPointsRtf;
    int couleur = 0;
    int uc = 1;
    int lien = -1;  // index in m_liens
    int champ = -1; // index in m_champs
    int baseChamps = 0;
};

struct Attributs {
    int fonte;
    int demiPoints;
    int couleur;
    int lien;
    bool gras;
    bool italique;
    bool souligne;
    bool operator==(const Attributs&) const = default;
};

size_t qHash(const Attributs& a, size_t graine = 0) {
    return qHashMulti(graine, a.fonte, a.demiPoints, a.couleur, a.lien, a.gras, a.italique, a.souligne);
}

struct Segment {
    Attributs attributs;
    qsizetype debut; // in the paragraph's text
};

struct Fonte {
    QString nom;
    int page = 0;
};

struct Champ {
    QString instruction;
    int lien = -2; // -2: not worked out yet
};

enum Defaut : unsigned {
    AccoladesManquantes = 1,
    ContenuApresFin = 2,
    HexIncomplet = 4,
    BinTronque = 8,
    TropProfond = 16,
};

struct MotLu {
    std::string_view nom;
    bool aParametre = false;
    qint64 parametre = 0;
};

// One token of a field instruction: quoted (with \" and \\ inside) or up to the next blank.
QString jetonSuivant(QStringView s, qsizetype& i, bool& entreGuillemets) {
    while (i < s.size() && s[i].isSpace())
        ++i;
    entreGuillemets = i < s.size() && s[i] == QLatin1Char('"');
    const qsizetype debut = entreGuillemets ? ++i : i;
    bool echappements = false;
    while (i < s.size() && (entreGuillemets ? s[i] != QLatin1Char('"') : !s[i].isSpace())) {
        if (entreGuillemets && s[i] == QLatin1Char('\\') && i + 1 < s.size() &&
            (s[i + 1] == QLatin1Char('"') || s[i + 1] == QLatin1Char('\\'))) {
            echappements = true;
            ++i;
        }
        ++i;
    }
    const QStringView brut = s.sliced(debut, i - debut);
    if (entreGuillemets && i < s.size())
        ++i;
    if (!echappements)
        return brut.toString();
    QString jeton;
    jeton.reserve(brut.size());
    for (qsizetype k = 0; k < brut.size(); ++k) {
        if (brut[k] == QLatin1Char('\\') && k + 1 < brut.size() &&
            (brut[k + 1] == QLatin1Char('"') || brut[k + 1] == QLatin1Char('\\')))
            ++k;
        jeton += brut[k];
    }
    return jeton;
}

// The target of a HYPERLINK instruction, or empty for any other field.
QString cibleHyperlien(QStringView instruction) {
    qsizetype i = 0;
    bool guillemets = false;
    const QString champ = jetonSuivant(instruction, i, guillemets);
    if (champ.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return {};
    QString adresse, ancre;
    while (i < instruction.size()) {
        const QString jeton = jetonSuivant(instruction, i, guillemets);
        if (!guillemets && jeton.size() == 2 && jeton[0] == QLatin1Char('\\')) {
            const char16_t option = jeton[1].toLower().unicode();
            if (option == 'l')
                ancre = jetonSuivant(instruction, i, guillemets);
            else if (option == 'o' || option == 't')
                jetonSuivant(instruction, i, guillemets);
        } else if (adresse.isEmpty()) {
            adresse = jeton;
        }
    }
    if (!ancre.isEmpty())
        adresse += QLatin1Char('#') + ancre;
    return adresse;
}

class Lecteur {
public:
    Lecteur(QByteArrayView rtf, QTextDocument& document) : m_d(rtf), m_document(document) {
        PageDeCode& ansi = m_pages[kPageAnsi];
        QByteArray tous(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            tous[b] = static_cast<char>(b);
        const QString texte = cp1252::decode(tous);
        for (int b = 0; b < 256; ++b)
            ansi.table[b] = texte[b].unicode();
        m_page = &ansi;
    }

    Lecture lire() {
        while (m_i < m_d.size() && m_d[m_i] != '{')
            ++m_i;
        m_document.clear();
        const bool annulation = m_document.isUndoRedoEnabled();
        m_document.setUndoRedoEnabled(false);
        m_curseur = QTextCursor(&m_document);
        m_curseur.beginEditBlock();
        while (m_i < m_d.size() && !m_fini) {
            switch (m_d[m_i]) {
            case '{':
                ++m_i;
                ouvrirGroupe();
                break;
            case '}':
                ++m_i;
                fermerGroupe();
                break;
            case '\\':
                controle();
                break;
            default:
                texteBrut();
                break;
            }
        }
        if (!m_fini)
            m_defauts |= AccoladesManquantes;
        for (; m_i < m_d.size(); ++m_i)
            if (std::string_view(" \t\r\n\0", 5).find(m_d[m_i]) == std::string_view::npos)
                m_defauts |= ContenuApresFin;
        if (!m_segments.empty())
            finirParagraphe(m_pile.empty() ? m_dernier : m_pile.back());
        m_curseur.endEditBlock();
        m_document.setUndoRedoEnabled(annulation);
        return {true, message()};
    }

private:
    QString message() const {
        if (!m_defauts)
            return {};
        QStringList textes;
        if (m_defauts & AccoladesManquantes)
            textes << QStringLiteral("le texte s'arrête avant la fin de ses groupes (accolade fermante "
                                     "manquante)");
        if (m_defauts & ContenuApresFin)
            textes << QStringLiteral("du contenu suit la fin du document (accolade fermante en trop ?) et "
                                     "n'est pas lu");
        if (m_defauts & HexIncomplet)
            textes << QStringLiteral("une séquence \\' est incomplète");
        if (m_defauts & BinTronque)
            textes << QStringLiteral("des données binaires (\\bin) dépassent la fin du texte");
        if (m_defauts & TropProfond)
            textes << QStringLiteral("des groupes sont imbriqués trop profondément et sont lus à plat");
        return QStringLiteral("RTF endommagé : %1.").arg(textes.join(QStringLiteral(" ; ")));
    }

    Etat& etat() { return m_pile.back(); }

    void ouvrirGroupe() {
        m_apparenceModifiee = true;
        m_tete = -1;
        m_aSauter = 0;
        m_etoile = false;
        m_debutGroupe = true;
        if (m_pile.empty()) {
            m_pile.emplace_back();
        } else if (m_pile.size() < kProfondeurMax) {
            Etat e = m_pile.back();
            e.ouvreChamp = false;
            m_pile.push_back(e);
        } else {
            ++m_aplatis;
            m_defauts |= TropProfond;
        }
    }

    void fermerGroupe() {
        m_tete = -1;
        m_aSauter = 0;
        m_etoile = false;
        m_debutGroupe = false;
        // A font entry may end at its group without its ';'.
        if (!m_aplatis && etat().destination == Destination::Fontes && !m_nomFonte.isEmpty())
            enregistrerFonte();
        depiler();
    }

    void depiler() {
        m_apparenceModifiee = true;
        if (m_aplatis > 0) {
            --m_aplatis;
            return;
        }
        const Etat& e = m_pile.back();
        if (e.ouvreChamp)
            m_champs.resize(e.baseChamps);
        m_dernier = e;
        m_pile.pop_back();
        m_fini = m_pile.empty();
    }

    // A control word from the current byte on: letters, an optional signed number (clamped), and
    // the one space that may end it.
    MotLu lireMot() {
        MotLu mot;
        const char* d = m_d.data();
        const qsizetype n = m_d.size();
        qsizetype i = m_i;
        while (i < n && ((d[i] >= 'a' && d[i] <= 'z') || (d[i] >= 'A' && d[i] <= 'Z')))
            ++i;
        mot.nom = std::string_view(d + m_i, static_cast<size_t>(i - m_i));
        const bool negatif = i + 1 < n && d[i] == '-' && d[i + 1] >= '0' && d[i + 1] <= '9';
        if (negatif)
            ++i;
        qint64 valeur = 0;
        while (i < n && d[i] >= '0' && d[i] <= '9') {
            mot.aParametre = true;
            valeur = std::min(valeur * 10 + (d[i] - '0'), kParametreMax);
            ++i;
        }
        mot.parametre = negatif ? -valeur : valeur;
        if (i < n && d[i] == ' ')
            ++i;
        m_i = i;
        return mot;
    }

    // \bin: its bytes are data, whatever they hold.
    void sauterBinaire(const MotLu& mot) {
        const qint64 reste = m_d.size() - m_i;
        if (mot.parametre > reste)
            m_defauts |= BinTronque;
        m_i += std::clamp<qint64>(mot.parametre, 0, reste);
    }

    // The rest of the current group, unread, braces counted, up to and including its '}'.
    void sauterGroupe() {
        int profondeur = 1;
        while (m_i < m_d.size()) {
            const char c = m_d[m_i++];
            if (c == '{') {
                ++profondeur;
            } else if (c == '}') {
                if (--profondeur == 0) {
                    m_aSauter = 0;
                    depiler();
                    return;
                }
            } else if (c == '\\' && m_i < m_d.size()) {
                const char d = m_d[m_i];
                if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                    const MotLu mot = lireMot();
                    if (mot.nom == "bin" && mot.aParametre)
                        sauterBinaire(mot);
                } else {
                    ++m_i;
                }
            }
        }
    }

    void controle() {
        ++m_i;
        if (m_i >= m_d.size())
            return;
        const char c = m_d[m_i];
        const bool etoile = m_etoile;
        const bool debutGroupe = m_debutGroupe;
        m_etoile = false;
        m_debutGroupe = false;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            m_tete = -1;
            const MotLu mot = lireMot();
            if (m_aSauter > 0) {
                --m_aSauter;
                if (mot.nom == "bin" && mot.aParametre)
                    sauterBinaire(mot);
                return;
            }
            executer(mot, etoile);
            return;
        }
        ++m_i;
        if (c == '\'') {
            const int haut = m_i < m_d.size() ? chiffreHexa(m_d[m_i]) : -1;
            const int bas = m_i + 1 < m_d.size() ? chiffreHexa(m_d[m_i + 1]) : -1;
            if (haut < 0 || bas < 0) {
                m_defauts |= HexIncomplet;
                return;
            }
            const auto b = static_cast<uchar>(haut * 16 + bas);
            m_i += 2;
            if (m_aSauter > 0) {
                --m_aSauter;
                return;
            }
            octet(b);
            return;
        }
        m_tete = -1;
        if (c == '*') {
            m_etoile = debutGroupe;
            m_debutGroupe = debutGroupe;
            return;
        }
        if (m_aSauter > 0) {
            --m_aSauter;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            ajouterCaractere(static_cast<char16_t>(c));
            break;
        case '~':
            ajouterCaractere(0x00A0);
            break;
        case '-':
            ajouterCaractere(0x00AD);
            break;
        case '_':
            ajouterCaractere(0x2011);
            break;
        case '\r':
        case '\n':
            if (etat().destination == Destination::Texte)
                finirParagraphe(etat());
            break;
        default:
            break;
        }
    }

    void executer(const MotLu& mot, bool etoile) {
        m_apparenceModifiee = true;
        const Mot* m = chercherMot(mot.nom);
        if (!m) {
            if (etoile)
                sauterGroupe();
            return;
        }
        if (etoile && m->action != Action::Instruction) {
            sauterGroupe();
            return;
        }
        Etat& e = etat();
        const bool actif = !mot.aParametre || mot.parametre != 0;
        const int valeur = static_cast<int>(mot.parametre);
        switch (m->action) {
        case Action::Sauter:
            sauterGroupe();
            break;
        case Action::Caractere:
            ajouterCaractere(m->valeur);
            break;
        case Action::Paragraphe:
            if (e.destination == Destination::Texte)
                finirParagraphe(e);
            break;
        case Action::Gras:
            e.gras = actif;
            break;
        case Action::Italique:
            e.italique = actif;
            break;
        case Action::Souligne:
            e.souligne = actif;
            break;
        case Action::SansSouligne:
            e.souligne = false;
            break;
        case Action::Cache:
            e.cache = actif;
            break;
        case Action::Plain:
            e.fonte = -1;
            e.demiPoints = kDemiPointsRtf;
            e.couleur = 0;
            e.gras = e.italique = e.souligne = e.cache = false;
            break;
        case Action::Pard:
            e.alignement = 'l';
            break;
        case Action::Fonte:
            if (e.destination == Destination::Fontes) {
                m_numeroFonte = valeur;
                m_pageFonte = 0;
            } else if (mot.aParametre) {
                e.fonte = std::max(valeur, 0);
            }
            break;
        case Action::Taille:
            if (mot.aParametre)
                e.demiPoints = valeur > 0 ? std::min(std::max(valeur, 2), 3276) : kDemiPointsRtf;
            break;
        case Action::Couleur:
            e.couleur = std::max(valeur, 0);
            break;
        case Action::Aligner:
            e.alignement = static_cast<char>(m->valeur);
            break;
        case Action::Unicode:
            if (mot.aParametre) {
                const qint64 v = std::clamp<qint64>(mot.parametre, -32768, 65535);
                ajouterCaractere(static_cast<char16_t>(v < 0 ? v + 65536 : v));
                m_aSauter = e.uc;
            }
            break;
        case Action::Uc:
            if (mot.aParametre)
                e.uc = std::clamp(valeur, 0, 16);
            break;
        case Action::Bin:
            if (mot.aParametre)
                sauterBinaire(mot);
            break;
        case Action::Page:
            m_pageDocument = m->valeur;
            break;
        case Action::Ansicpg:
            if (mot.aParametre)
                m_pageDocument = valeur;
            break;
        case Action::Deff:
            m_deff = std::max(valeur, 0);
            break;
        case Action::Fcharset:
            if (e.destination == Destination::Fontes)
                m_pageFonte = pageDuJeu(mot.parametre);
            break;
        case Action::Cpg:
            if (e.destination == Destination::Fontes)
                m_pageFonte = valeur;
            break;
        case Action::Rouge:
        case Action::Vert:
        case Action::Bleu:
            if (e.destination == Destination::Couleurs) {
                const int v = std::clamp(valeur, 0, 255);
                if (m->action == Action::Rouge)
                    m_rouge = v;
                else if (m->action == Action::Vert)
                    m_vert = v;
                else
                    m_bleu = v;
                m_composantes = true;
            }
            break;
        case Action::TableFontes:
            e.destination = Destination::Fontes;
            m_nomFonte.clear();
            break;
        case Action::TableCouleurs:
            e.destination = Destination::Couleurs;
            m_composantes = false;
            m_rouge = m_vert = m_bleu = 0;
            break;
        case Action::Champ:
            if (!e.ouvreChamp) {
                e.ouvreChamp = true;
                e.baseChamps = static_cast<int>(m_champs.size());
            }
            m_champs.emplace_back();
            e.champ = static_cast<int>(m_champs.size()) - 1;
            break;
        case Action::Instruction:
            e.destination = Destination::Instruction;
            break;
        case Action::Resultat:
            e.destination = Destination::Texte;
            e.lien = lienDuChamp(e.champ);
            break;
        }
    }

    // Worked out once per field, at its first result: each field's instruction is read once.
    int lienDuChamp(int champ) {
        if (champ < 0 || champ >= static_cast<int>(m_champs.size()))
            return -1;
        Champ& c = m_champs[champ];
        if (c.lien == -2) {
            const QString cible = cibleHyperlien(c.instruction);
            c.lien = -1;
            if (!cible.isEmpty()) {
                const auto it = m_indexLiens.constFind(cible);
                if (it != m_indexLiens.cend()) {
                    c.lien = *it;
                } else {
                    m_liens.append(cible);
                    c.lien = static_cast<int>(m_liens.size()) - 1;
                    m_indexLiens.insert(cible, c.lien);
                }
            }
        }
        return c.lien;
    }

    // Plain text between control words, groups and escapes.
    void texteBrut() {
        m_etoile = false;
        m_debutGroupe = false;
        const char* d = m_d.data();
        const qsizetype n = m_d.size();
        while (m_i < n) {
            const auto b = static_cast<uchar>(d[m_i]);
            if (b == '\\' || b == '{' || b == '}')
                return;
            if (b == '\r' || b == '\n') {
                ++m_i;
                continue;
            }
            if (m_aSauter > 0) {
                --m_aSauter;
                ++m_i;
                continue;
            }
            // A raw byte may be the second half of a two-byte character.
            if (b >= 0x80 || (m_tete >= 0 && b >= 0x20)) {
                ++m_i;
                octet(b);
                continue;
            }
            if (!kImprimable[b]) {
                if (b == '\t')
                    ajouterCaractere('\t');
                ++m_i;
                continue;
            }
            qsizetype j = m_i + 1;
            while (j < n && kImprimable[static_cast<uchar>(d[j])])
                ++j;
            ajouter(std::string_view(d + m_i, static_cast<size_t>(j - m_i)));
            m_i = j;
        }
    }

    PageDeCode& pageCourante() {
        const int fonte = etat().destination != Destination::Texte ? -2
                          : etat().fonte >= 0                      ? etat().fonte
                                                                   : m_deff;
        if (fonte == m_fonteDeLaPage && m_pageDocument == m_pageDocumentDeLaPage &&
            m_fontesDeLaPage == m_versionFontes)
            return *m_page;
        return choisirPage(fonte);
    }

    PageDeCode& choisirPage(int fonte) {
        m_fonteDeLaPage = fonte;
        m_pageDocumentDeLaPage = m_pageDocument;
        m_fontesDeLaPage = m_versionFontes;
        int numero = m_pageDocument;
        if (fonte != -2) {
            const auto f = m_fontes.constFind(fonte);
            if (f != m_fontes.cend() && f->page != 0)
                numero = f->page;
        }
        if (numero == m_page->numero)
            return *m_page;
        auto it = m_pages.find(numero);
        if (it == m_pages.end()) {
            it = m_pages.emplace(numero, PageDeCode{}).first;
            PageDeCode& p = it->second;
            p.numero = numero;
            p.table = m_pages[kPageAnsi].table;
            if (const char* nom = nomDePage(numero)) {
                QStringDecoder decodeur(nom, QStringConverter::Flag::Stateless);
                if (decodeur.isValid()) {
                    for (int b = 0x80; b < 256; ++b) {
                        const char octet = static_cast<char>(b);
                        const QString c = decodeur.decode(QByteArrayView(&octet, 1));
                        p.table[b] = c.size() == 1 ? c[0].unicode() : char16_t(0xFFFD);
                    }
                    p.doubleOctet = numero == 932 || numero == 936 || numero == 949 || numero == 950;
                    p.decodeur = std::move(decodeur);
                }
            }
        }
        m_page = &it->second;
        return *m_page;
    }

    void octet(uchar b) {
        PageDeCode& page = pageCourante();
        if (m_tete >= 0) {
            const char paire[2] = {static_cast<char>(m_tete), static_cast<char>(b)};
            m_tete = -1;
            const QString c = page.decodeur.decode(QByteArrayView(paire, 2));
            for (const QChar q : c)
                ajouterCaractere(q.unicode());
        } else if (page.doubleOctet && estOctetDeTete(page.numero, b)) {
            m_tete = b;
        } else {
            ajouterCaractere(page.table[b]);
        }
    }

    void ajouterCaractere(char16_t c) {
        if (!estAdmis(c))
            return;
        if (etat().destination == Destination::Texte) {
            if (!etat().cache)
                texteCourant(etat()).push_back(c);
        } else {
            ajouter(QStringView(&c, 1));
        }
    }

    void ajouter(QStringView texte) {
        Etat& e = etat();
        switch (e.destination) {
        case Destination::Texte:
            if (!e.cache)
                texteCourant(e).append(texte.utf16(), static_cast<size_t>(texte.size()));
            break;
        case Destination::Instruction:
            if (e.champ >= 0 && e.champ < static_cast<int>(m_champs.size()))
                m_champs[e.champ].instruction += texte;
            break;
        case Destination::Fontes:
            for (const QChar c : texte) {
                if (c == QLatin1Char(';'))
                    enregistrerFonte();
                else
                    m_nomFonte += c;
            }
            break;
        case Destination::Couleurs:
            for (const QChar c : texte) {
                if (c == QLatin1Char(';')) {
                    m_couleurs.append(m_composantes ? QColor(m_rouge, m_vert, m_bleu) : QColor());
                    m_composantes = false;
                    m_rouge = m_vert = m_bleu = 0;
                }
            }
            break;
        }
    }
    // Printable ASCII only.
    void ajouter(std::string_view texte) {
        if (etat().destination == Destination::Texte) {
            if (!etat().cache) {
                std::u16string& t = texteCourant(etat());
                const size_t n = t.size();
                t.resize(n + texte.size());
                for (size_t i = 0; i < texte.size(); ++i)
                    t[n + i] = static_cast<char16_t>(texte[i]);
            }
        } else if (etat().destination == Destination::Instruction) {
            if (etat().champ >= 0 && etat().champ < static_cast<int>(m_champs.size()))
                m_champs[etat().champ].instruction.append(
                    QLatin1StringView(texte.data(), static_cast<qsizetype>(texte.size())));
        } else {
            ajouter(QStringView(QString::fromLatin1(texte.data(), static_cast<qsizetype>(texte.size()))));
        }
    }

    void enregistrerFonte() {
        m_fontes.insert(m_numeroFonte, Fonte{m_nomFonte.trimmed(), m_pageFonte});
        ++m_versionFontes;
        m_nomFonte.clear();
    }

    Attributs attributs(const Etat& e) const {
        return {
            e.fonte >= 0 ? e.fonte : m_deff, e.demiPoints, e.couleur, e.lien, e.gras, e.italique, e.souligne};
    }

    // Text of the same look goes into one run, handed to the document in one piece. The look is
    // compared again only after a control word or a brace.
    std::u16string& texteCourant(const Etat& e) {
        if (m_apparenceModifiee || m_segments.empty()) {
            m_apparenceModifiee = false;
            const Attributs a = attributs(e);
            if (m_segments.empty() || !(m_segments.back().attributs == a))
                m_segments.push_back({a, static_cast<qsizetype>(m_paragraphe.size())});
        }
        return m_paragraphe;
    }

    const QTextCharFormat& format(const Attributs& a) {
        auto it = m_formats.find(a);
        if (it != m_formats.end())
            return *it;
        QTextCharFormat f;
        const auto fonte = m_fontes.constFind(a.fonte);
        if (fonte != m_fontes.cend() && !fonte->nom.isEmpty())
            f.setFontFamilies({fonte->nom});
        f.setFontPointSize(a.demiPoints / 2.0);
        f.setFontWeight(a.gras ? QFont::Bold : QFont::Normal);
        f.setFontItalic(a.italique);
        f.setFontUnderline(a.souligne || a.lien >= 0);
        const QColor couleur = a.couleur < m_couleurs.size() ? m_couleurs[a.couleur] : QColor();
        if (couleur.isValid())
            f.setForeground(couleur);
        else if (a.lien >= 0)
            f.setForeground(QColor(0, 0, 255));
        if (a.lien >= 0) {
            f.setAnchor(true);
            f.setAnchorHref(m_liens[a.lien]);
        }
        return *m_formats.insert(a, f);
    }

    void finirParagraphe(const Etat& e) {
        QTextBlockFormat bloc;
        bloc.setAlignment(e.alignement == 'c'   ? Qt::AlignHCenter
                          : e.alignement == 'r' ? Qt::AlignRight
                          : e.alignement == 'j' ? Qt::AlignJustify
                                                : Qt::AlignLeft);
        if (m_blocs == 0) {
            m_curseur.setBlockFormat(bloc);
            m_curseur.setBlockCharFormat(format(attributs(e)));
        } else {
            m_curseur.insertBlock(bloc, format(attributs(e)));
        }
        for (size_t i = 0; i < m_segments.size(); ++i) {
            const qsizetype fin = i + 1 < m_segments.size() ? m_segments[i + 1].debut
                                                            : static_cast<qsizetype>(m_paragraphe.size());
            // Borrowed, not copied: the document copies it anyway.
            const QString texte = QString::fromRawData(reinterpret_cast<const QChar*>(m_paragraphe.data()) +
                                                           m_segments[i].debut,
                                                       fin - m_segments[i].debut);
            m_curseur.insertText(texte, format(m_segments[i].attributs));
        }
        m_segments.clear();
        m_paragraphe.clear();
        ++m_blocs;
    }

    QByteArrayView m_d;
    qsizetype m_i = 0;
    QTextDocument& m_document;
    QTextCursor m_curseur;
    std::vector<Etat> m_pile;
    Etat m_dernier; // the root group's state, once it has closed
    int m_aplatis = 0;
    bool m_fini = false;
    bool m_etoile = false;
    bool m_debutGroupe = false;
    int m_aSauter = 0; // fallback characters of a \u still to skip
    int m_tete = -1;   // first byte of a two-byte character waiting for its second
    unsigned m_defauts = 0;

    int m_pageDocument = kPageAnsi;
    std::map<int, PageDeCode> m_pages;
    PageDeCode* m_page = nullptr;
    // What m_page was chosen for: the font, the document's page, the font table's version.
    int m_fonteDeLaPage = -3;
    int m_pageDocumentDeLaPage = 0;
    unsigned m_fontesDeLaPage = 0;

    int m_deff = 0;
    QHash<int, Fonte> m_fontes;
    unsigned m_versionFontes = 0;
    int m_numeroFonte = 0;
    int m_pageFonte = 0;
    QString m_nomFonte;
    QList<QColor> m_couleurs;
    int m_rouge = 0, m_vert = 0, m_bleu = 0;
    bool m_composantes = false;

    std::vector<Champ> m_champs;
    QStringList m_liens;
    QHash<QString, int> m_indexLiens;

    std::vector<Segment> m_segments;
    std::u16string m_paragraphe;
    bool m_apparenceModifiee = true;
    QHash<Attributs, QTextCharFormat> m_formats;
    int m_blocs = 0;
};

} // namespace

Lecture lire(QByteArrayView rtf, QTextDocument& document) {
    if (!estRtf(rtf))
        return {false, QStringLiteral("Ce texte n'est pas au format RTF.")};
    return Lecteur(rtf, document).lire();
}

} // namespace rtf
