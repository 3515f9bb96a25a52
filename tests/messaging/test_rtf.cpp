#include "messaging/Rtf.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A stretch of text as a reader sees it: its attributes resolved against the document's font.
struct Passage {
    QString texte;
    QString famille;
    double points = 0;
    bool gras = false;
    bool italique = false;
    bool souligne = false;
    QColor couleur;
    bool lien = false;
    QString href;

    bool memeApparence(const Passage& o) const {
        return famille == o.famille && points == o.points && gras == o.gras && italique == o.italique &&
               souligne == o.souligne && couleur == o.couleur && lien == o.lien && href == o.href;
    }
    bool operator==(const Passage& o) const { return texte == o.texte && memeApparence(o); }
};

void PrintTo(const Passage& p, std::ostream* os) {
    *os << '"' << p.texte.toStdString() << "\" " << p.famille.toStdString() << ' ' << p.points << "pt"
        << (p.gras ? " gras" : "") << (p.italique ? " italique" : "") << (p.souligne ? " souligné" : "")
        << (p.couleur.isValid() ? " " + p.couleur.name().toStdString() : "")
        << (p.lien ? " lien=" + p.href.toStdString() : "");
}

struct Paragraphe {
    Qt::Alignment alignement;
    std::vector<Passage> passages;
    bool operator==(const Paragraphe&) const = default;
};

void PrintTo(const Paragraphe& p, std::ostream* os) {
    *os << "\n  alignement " << int(p.alignement) << ':';
    for (const Passage& x : p.passages) {
        *os << "\n    ";
        PrintTo(x, os);
    }
}

Passage passage(const QTextDocument& doc, const QTextCharFormat& f, const QString& texte) {
    Passage p;
    p.texte = texte;
    const QStringList familles = f.property(QTextFormat::FontFamilies).toStringList();
    p.famille = familles.isEmpty() ? doc.defaultFont().family() : familles.first();
    p.points = f.fontPointSize() > 0 ? f.fontPointSize()
               : f.intProperty(QTextFormat::FontPixelSize) > 0
                   ? f.intProperty(QTextFormat::FontPixelSize) * 0.75
                   : doc.defaultFont().pointSizeF();
    p.gras = f.fontWeight() >= QFont::Bold;
    p.italique = f.fontItalic();
    p.souligne = f.fontUnderline();
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        p.couleur = f.foreground().color();
    p.lien = f.isAnchor();
    p.href = f.anchorHref();
    return p;
}

// Each paragraph with its runs of same-looking text, however Qt split them into fragments.
std::vector<Paragraphe> decrire(const QTextDocument& doc) {
    std::vector<Paragraphe> resultat;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        Paragraphe par{b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, {}};
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const Passage p = passage(doc, it.fragment().charFormat(), it.fragment().text());
            if (!par.passages.empty() && par.passages.back().memeApparence(p))
                par.passages.back().texte += p.texte;
            else
                par.passages.push_back(p);
        }
        resultat.push_back(par);
    }
    return resultat;
}

// The text as the blocks hold it: no-break spaces and line separators kept, blocks ended by '\n'.
QString texteDe(const QTextDocument& doc) {
    QStringList blocs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocs << b.text();
    return blocs.join('\n');
}

// Runs in short: "flags:text" joined by '|', flags among b i u, #rrggbb and @href.
QString resume(const QTextDocument& doc) {
    QStringList morceaux;
    for (const Paragraphe& par : decrire(doc))
        for (const Passage& p : par.passages) {
            QString drapeaux = QString(p.gras ? "b" : "") + (p.italique ? "i" : "") + (p.souligne ? "u" : "");
            if (p.couleur.isValid())
                drapeaux += p.couleur.name();
            if (p.lien)
                drapeaux += "@" + p.href;
            morceaux << drapeaux + ":" + p.texte;
        }
    return morceaux.join('|');
}

QTextCharFormat format(const QString& famille = {}, double points = 0, bool gras = false,
                       bool italique = false, bool souligne = false, QColor couleur = {}) {
    QTextCharFormat f;
    if (!famille.isEmpty())
        f.setFontFamilies({famille});
    if (points > 0)
        f.setFontPointSize(points);
    if (gras)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(italique);
    f.setFontUnderline(souligne);
    if (couleur.isValid())
        f.setForeground(couleur);
    return f;
}

// The program's link mark: anchor with the visible text as target, underlined, blue.
QTextCharFormat lien(const QString& href, bool gras = false) {
    QTextCharFormat f = format({}, 0, gras, false, true, QColor(0, 0, 255));
    f.setAnchor(true);
    f.setAnchorHref(href);
    return f;
}

// A document as the program makes one: Courier New 10 pt by default.
struct Document {
    QTextDocument doc;
    QTextCursor c{&doc};
    bool premier = true;

    Document() { doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 10)); }
    Document& paragraphe(Qt::Alignment a) {
        QTextBlockFormat bf;
        bf.setAlignment(a);
        if (premier)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf, QTextCharFormat());
        premier = false;
        return *this;
    }
    Document& texte(const QString& t, const QTextCharFormat& f = {}) {
        c.insertText(t, f);
        return *this;
    }
};

// Every attribute that travels, characters of every kind, and paragraphs of every alignment.
void remplirComplet(Document& d) {
    QTextCharFormat pixels = format(QStringLiteral("Verdana"));
    pixels.setProperty(QTextFormat::FontPixelSize, 16);
    d.paragraphe(Qt::AlignLeft)
        .texte(QStringLiteral("Accents é è à ç ù œ € … ’ “ ” "))
        .texte(QStringLiteral("gras "), format({}, 0, true))
        .texte(QStringLiteral("italique "), format({}, 0, false, true))
        .texte(QStringLiteral("souligné "), format({}, 0, false, false, true))
        .texte(QStringLiteral("marine "), format({}, 0, false, false, false, QColor(0, 0, 128)))
        .texte(QStringLiteral("Arial 14 "), format(QStringLiteral("Arial"), 14))
        .texte(QStringLiteral("demi 10,5 "), format({}, 10.5, true, true, true, QColor(200, 30, 40)))
        .texte(QStringLiteral("16 px "), pixels)
        .texte(QStringLiteral("{ } \\ \t ł 😀 \"q\"") + QChar(QChar::LineSeparator) + QStringLiteral("suite"));
    d.paragraphe(Qt::AlignHCenter)
        .texte(QStringLiteral("Lien : "))
        .texte(QStringLiteral("https://exemple.fr/page?a=1&b=2"),
               lien(QStringLiteral("https://exemple.fr/page?a=1&b=2")))
        .texte(QStringLiteral(" fin"));
    d.paragraphe(Qt::AlignRight)
        .texte(QStringLiteral("C:\\dossier\\"), lien(QStringLiteral("C:\\dossier\\\"cité\"")))
        .texte(QStringLiteral("\"cité\""), lien(QStringLiteral("C:\\dossier\\\"cité\""), true));
    d.paragraphe(Qt::AlignLeft);
    d.paragraphe(Qt::AlignJustify)
        .texte(QStringLiteral("fin"), format({}, 0, false, false, false, QColor(0, 0, 0)));
}

TEST(Rtf, EveryAttributeSurvivesTheRoundTrip) {
    Document d;
    remplirComplet(d);
    const QByteArray rtf = rtf::ecrire(d.doc);
    ASSERT_TRUE(rtf::estRtf(rtf));

    QTextDocument lu;
    lu.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    const rtf::Lecture l = rtf::lire(rtf, lu);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.erreur, QString());
    EXPECT_EQ(texteDe(lu), texteDe(d.doc));
    EXPECT_EQ(decrire(lu), decrire(d.doc));
    // What was read writes back to the same bytes.
    EXPECT_EQ(rtf::ecrire(lu), rtf);
}

TEST(Rtf, WritesWhatARichEditControlWrites) {
    Document d;
    d.paragraphe(Qt::AlignLeft)
        .texte(QStringLiteral("Café ł "), format({}, 0, false, false, false, Qt::black))
        .texte(QStringLiteral("{x}\\"),
               format(QStringLiteral("Arial"), 12, true, false, false, QColor(0, 0, 128)))
        .texte(QStringLiteral("\t"));
    d.paragraphe(Qt::AlignHCenter)
        .texte(QStringLiteral("https://exemple.fr"), lien(QStringLiteral("https://exemple.fr")));
    EXPECT_EQ(
        rtf::ecrire(d.doc),
        QByteArray(
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}"
            "{\\f1\\fnil\\fcharset0 Arial;}}\n"
            "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red0\\green0\\blue255;}\n"
            "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf1 Caf\\'e9 \\u322? \\f1\\fs24\\b\\cf2\\{x\\}\\\\"
            "\\f0\\fs20\\b0\\cf0\\tab\\par\n"
            "\\qc{\\field{\\*\\fldinst{HYPERLINK \"https://exemple.fr\"}}"
            "{\\fldrslt{\\ul\\cf3 https://exemple.fr}}}\\par\n"
            "}"));

    Document e;
    e.paragraphe(Qt::AlignRight)
        .texte(QStringLiteral("😀 €"))
        .texte(QStringLiteral("a\"b\\c"), lien(QStringLiteral("a\"b\\c")));
    const QByteArray rtf = rtf::ecrire(e.doc);
    EXPECT_TRUE(rtf.contains("\\qr\\f0\\fs20\\cf0\\u-10179?\\u-8704? \\'80{")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{HYPERLINK \"a\\\\\"b\\\\\\\\c\"}")) << rtf.constData();
    EXPECT_TRUE(rtf.endsWith("\\par\n}")) << rtf.constData();
}

TEST(Rtf, UnsetFontTakesTheDocumentDefaultAndPixelsBecomeHalfPoints) {
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a"));
    QTextCharFormat px;
    px.setProperty(QTextFormat::FontPixelSize, 20);
    c.insertText(QStringLiteral("b"), px);
    const QByteArray rtf = rtf::ecrire(doc);
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\f0\\fs18\\cf0 a\\fs30 b\\par")) << rtf.constData();
}

QByteArray fixture(const char* nom) {
    return testsupport::lireFichier(QStringLiteral(DOSSIER_FIXTURES "/") + QLatin1String(nom));
}

// The RTF of common writers: LibreOffice's own export of libreoffice.html (libreoffice --headless
// --infilter="HTML (StarWriter)" --convert-to "rtf:Rich Text Format" libreoffice.html), and files
// shaped like WordPad's and Word's.
struct CasFixture {
    const char* fichier;
    QString texte;
    std::vector<Qt::Alignment> alignements;
    QString gras;
    QString colore;
    QColor couleur;
    QString texteLien;
    QString href;
    QString famille; // of the first character
    double points;
};

void PrintTo(const CasFixture& c, std::ostream* os) {
    *os << c.fichier;
}

class Fixtures : public ::testing::TestWithParam<CasFixture> {};

TEST_P(Fixtures, ReadTextBoldColourAndLink) {
    const CasFixture& cas = GetParam();
    const QByteArray octets = fixture(cas.fichier);
    ASSERT_FALSE(octets.isEmpty()) << cas.fichier;
    QTextDocument doc;
    const rtf::Lecture l = rtf::lire(octets, doc);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.erreur, QString());
    EXPECT_EQ(texteDe(doc), cas.texte);

    std::vector<Qt::Alignment> alignements;
    QStringList gras;
    std::optional<Passage> colore, lienLu;
    const std::vector<Paragraphe> pars = decrire(doc);
    for (const Paragraphe& par : pars) {
        alignements.push_back(par.alignement);
        for (const Passage& p : par.passages) {
            if (p.gras)
                gras << p.texte;
            if (p.texte == cas.colore)
                colore = p;
            if (p.lien)
                lienLu = p;
        }
    }
    EXPECT_EQ(alignements, cas.alignements);
    EXPECT_EQ(gras, QStringList{cas.gras});
    ASSERT_TRUE(colore.has_value()) << cas.colore.toStdString();
    EXPECT_EQ(colore->couleur, cas.couleur);
    ASSERT_TRUE(lienLu.has_value());
    EXPECT_EQ(lienLu->texte, cas.texteLien);
    EXPECT_EQ(lienLu->href, cas.href);
    EXPECT_TRUE(lienLu->souligne);
    ASSERT_FALSE(pars.front().passages.empty());
    EXPECT_EQ(pars.front().passages.front().famille, cas.famille);
    EXPECT_EQ(pars.front().passages.front().points, cas.points);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, Fixtures,
    ::testing::Values(CasFixture{"libreoffice.rtf",
                                 QStringLiteral("Bonjour à tous, voici le compte rendu de la réunion.\n"
                                                "Budget : 1 250 € — validé et signé.\n"
                                                "Le site : exemple.fr · « déjà vu » œuvre ł"),
                                 {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight},
                                 QStringLiteral("compte rendu"),
                                 QStringLiteral("Budget : 1 250 €"),
                                 QColor(192, 0, 0),
                                 QStringLiteral("exemple.fr"),
                                 QStringLiteral("https://exemple.fr/réunion?id=7"),
                                 QStringLiteral("Arial"),
                                 12},
                      CasFixture{
                          "wordpad.rtf",
                          QStringLiteral("Bonjour tout le monde, c'est WordPad.\n"
                                         "Centré en rouge : 12 €\n"
                                         "·\tpremière ligne\n"
                                         "·\tseconde ligne\n"
                                         "Le site http://www.exemple.com/page et Łódź"),
                          {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft},
                          QStringLiteral("tout le monde"),
                          QStringLiteral("Centré en rouge : 12 €"),
                          QColor(255, 0, 0),
                          QStringLiteral("http://www.exemple.com/page"),
                          QStringLiteral("http://www.exemple.com/page"),
                          QStringLiteral("Calibri"),
                          11},
                      CasFixture{"word.rtf",
                                 QStringLiteral("Réunion du 4 mars — l’ordre du jour\u00a0: “budget”.\n"
                                                "Total\t1\u00a0250\u00a0€\n"
                                                "Voir le compte rendu et la pièce jointe."),
                                 {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft},
                                 QStringLiteral("4 mars"),
                                 QStringLiteral("Total\t1\u00a0250\u00a0€"),
                                 QColor(255, 0, 0),
                                 QStringLiteral("le compte rendu"),
                                 QStringLiteral("https://www.exemple.fr/compte-rendu#budget"),
                                 QStringLiteral("Calibri"),
                                 11}),
    [](const auto& info) {
        return QString::fromLatin1(info.param.fichier).section('.', 0, 0).toStdString();
    });

// Small inputs and the plain text they give: what is skipped, what becomes which character.
struct CasTexte {
    const char* nom;
    QByteArray rtf;
    QString texte;
};

void PrintTo(const CasTexte& c, std::ostream* os) {
    *os << c.nom;
}

class Texte : public ::testing::TestWithParam<CasTexte> {};

TEST_P(Texte, GivesThePlainText) {
    QTextDocument doc;
    const rtf::Lecture l = rtf::lire(GetParam().rtf, doc);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.erreur, QString());
    EXPECT_EQ(texteDe(doc), GetParam().texte);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, Texte,
    ::testing::Values(
        CasTexte{"Destinations",
                 "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
                 "{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\*\\inconnue secret {\\b x}}"
                 "{\\header en-tete}{\\footerr pied}{\\pict\\wmetafile8 0102}{\\object{\\objdata 01}}"
                 "{\\footnote note}{\\*\\generator Msftedit;}corps}",
                 "corps"},
        CasTexte{"MotsInconnus", "{\\rtf1 a\\foo12 b\\bar c\\zzz-3 d}", "abcd"},
        CasTexte{"Unicode", "{\\rtf1 \\u233?t\\'e9\\uc2\\u8364\\'80\\'80!\\uc0\\u322 x{\\uc1\\u269 ?}y}",
                 "été€!łxčy"},
        CasTexte{"UnicodeHorsPlanDeBase", "{\\rtf1 \\u-10179?\\u-8704?}", "😀"},
        CasTexte{"RepliDansUnGroupe", "{\\rtf1 \\u233{?}a}", "é?a"},
        CasTexte{"PageDeCodeDuDocument", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
                 "Привет"},
        CasTexte{"PageDeCodeDeLaFonte",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f1 \\'c4\\'e0 \\f0\\'c4}",
                 "Да Ä"},
        CasTexte{"DeuxOctets", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'93\\'fa\\'82a}", "あ日Ｂ"},
        CasTexte{"Symboles",
                 "{\\rtf1 a\\~b\\-c\\_d\\emdash e\\endash f\\lquote g\\rquote h\\ldblquote i\\rdblquote "
                 "j\\bullet k}",
                 "a\u00a0b\u00adc\u2011d—e–f‘g’h“i”j•k"},
        CasTexte{"Echappements", "{\\rtf1 \\{\\}\\\\\\'7b\\'5C}", "{}\\{\\"},
        CasTexte{"Paragraphes", "{\\rtf1 a\\line b\\tab c\\par d\\\r\ne\\par\\pard f\\par}",
                 "a\u2028b\tc\nd\ne\nf"},
        CasTexte{"DernierParagraphe", "{\\rtf1 a\\par\\par}", "a\n"},
        CasTexte{"BlancsBruts", "{\\rtf1 a\r\nb\tc\\par\r\n d}", "ab\tc\n d"},
        CasTexte{"TexteCache", "{\\rtf1 a{\\v cache}b\\v c\\v0 d}", "abd"},
        CasTexte{"ControlesEtMarquesDeQt", "{\\rtf1 a\\'01\\'7f\\u10?\\u65020?\\u64976?\\u65532?\\u8233?b}",
                 "a\ufdfcb"},
        CasTexte{"Binaire", "{\\rtf1 a{\\pict\\bin4 }{}\\}b\\bin3 {}\\c}", "abc"},
        CasTexte{"NulEtBlancsApresLaFin", QByteArray("{\\rtf1 a\0b}\r\n\0", 14), "ab"}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(Rtf, GroupsRestoreTheCharacterFormat) {
    QTextDocument doc;
    ASSERT_TRUE(
        rtf::lire("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\b a{\\i\\cf1 b}c\\plain d\\ul e\\ul0 f"
                  "\\ulw g\\ulnone h\\b1\\i1 i\\b0 j\\i0\\cf1 k\\cf0 l\\cf99 m}",
                  doc)
            .ok);
    EXPECT_EQ(resume(doc), "b:a|bi#ff0000:b|b:c|:d|u:e|:f|u:g|:h|bi:i|i:j|#ff0000:k|:lm");
}

TEST(Rtf, FontSizeAndAlignmentFollowTheRtf) {
    QTextDocument doc;
    ASSERT_TRUE(rtf::lire("{\\rtf1\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                          "a\\f0\\fs30 b\\par\\qc c{\\qr\\par}\\qj d}",
                          doc)
                    .ok);
    const std::vector<Paragraphe> pars = decrire(doc);
    ASSERT_EQ(pars.size(), 3u);
    EXPECT_EQ(pars[0].alignement, Qt::AlignLeft);
    EXPECT_EQ(pars[0].passages[0].famille, "Courier New");
    EXPECT_EQ(pars[0].passages[0].points, 12); // RTF's own default size
    EXPECT_EQ(pars[0].passages[1].famille, "Arial");
    EXPECT_EQ(pars[0].passages[1].points, 15);
    EXPECT_EQ(pars[1].alignement, Qt::AlignRight); // a paragraph takes what holds at its \par
    EXPECT_EQ(pars[2].alignement, Qt::AlignJustify);
}

struct CasLien {
    const char* nom;
    QByteArray instruction;
    QString href; // empty: not a link
};

void PrintTo(const CasLien& c, std::ostream* os) {
    *os << c.nom;
}

class Liens : public ::testing::TestWithParam<CasLien> {};

TEST_P(Liens, FieldInstructionGivesTheTarget) {
    QTextDocument doc;
    const QByteArray rtf =
        "{\\rtf1 a{\\field{\\*\\fldinst " + GetParam().instruction + "}{\\fldrslt{\\b lien}}}b}";
    ASSERT_TRUE(rtf::lire(rtf, doc).ok);
    EXPECT_EQ(doc.toPlainText(), "alienb");
    const QString attendu =
        GetParam().href.isEmpty() ? ":a|b:lien|:b" : ":a|bu#0000ff@" + GetParam().href + ":lien|:b";
    EXPECT_EQ(resume(doc), attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, Liens,
    ::testing::Values(
        CasLien{"Guillemets", "HYPERLINK \"http://a.fr/\"", "http://a.fr/"},
        CasLien{"SansGuillemetsEtBlancs", "  HYPERLINK   http://b.fr/x  ", "http://b.fr/x"},
        CasLien{"Signet", "HYPERLINK \\\\l \"signet\"", "#signet"},
        CasLien{"AdresseSignetEtBulle", "HYPERLINK \"http://c.fr/x\" \\\\l \"ancre\" \\\\o \"bulle\"",
                "http://c.fr/x#ancre"},
        CasLien{"BulleAvantAdresse", "hyperlink \\\\o \"une bulle\" \"http://d.fr\"", "http://d.fr"},
        CasLien{"EnPlusieursGroupes", "{HYPER}{LINK \"http://e.fr/}{\\u233?t\\'e9\"}", "http://e.fr/été"},
        CasLien{"GuillemetEtBarreDansLaCible", "HYPERLINK \"a\\\\\"b\\\\\\\\c\"", "a\"b\\c"},
        CasLien{"AutreChamp", "PAGE \\\\* MERGEFORMAT", ""}, CasLien{"CibleVide", "HYPERLINK \"\"", ""}),
    [](const auto& info) { return std::string(info.param.nom); });

// unrtf, an independent reader, finds in what we write the text the document holds. Its text
// mode prints Latin-1, turns a \tab into blanks and a line end, and prints a link as its target
// in quotes: the document keeps to what it can show, and links are compared as unrtf shows them.
TEST(Rtf, UnrtfReadsTheSameText) {
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (scripts/install-deps.sh installs it)";
    Document d;
    d.paragraphe(Qt::AlignLeft)
        .texte(QStringLiteral("Bonjour à tous, voici le "))
        .texte(QStringLiteral("compte rendu"), format({}, 0, true))
        .texte(QStringLiteral(" de la réunion."),
               format(QStringLiteral("Arial"), 14, false, true, false, Qt::red));
    d.paragraphe(Qt::AlignHCenter).texte(QStringLiteral("Été : { } \\ ç ñ ü ÿ « » ° ½"));
    d.paragraphe(Qt::AlignLeft);
    d.paragraphe(Qt::AlignRight)
        .texte(QStringLiteral("ligne 1") + QChar(QChar::LineSeparator) + QStringLiteral("ligne 2"),
               format({}, 0, false, false, true));
    d.paragraphe(Qt::AlignLeft)
        .texte(QStringLiteral("Voir "))
        .texte(QStringLiteral("https://exemple.fr/x"), lien(QStringLiteral("https://exemple.fr/x")))
        .texte(QStringLiteral(" ici."));

    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString chemin = dossier.filePath(QStringLiteral("message.rtf"));
    testsupport::ecrireFichier(chemin, rtf::ecrire(d.doc));
    QProcess p;
    p.setWorkingDirectory(dossier.path());
    p.start(unrtf, {QStringLiteral("--nopict"), QStringLiteral("--text"), chemin});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    QStringList lignes = QString::fromLatin1(p.readAllStandardOutput()).remove('\r').split('\n');
    const qsizetype corps = lignes.indexOf(QStringLiteral("-----------------"));
    ASSERT_GE(corps, 0);
    lignes = lignes.mid(corps + 1);
    while (!lignes.isEmpty() && lignes.back().trimmed().isEmpty())
        lignes.removeLast();
    QString attendu = d.doc.toPlainText();
    attendu.replace(QStringLiteral("https://exemple.fr/x"), QStringLiteral("\"https://exemple.fr/x\""));
    EXPECT_EQ(lignes.join('\n'), attendu);
}

// Damaged and hostile input: a clear answer at once, what could be read, never a crash.
struct CasHostile {
    const char* nom;
    QByteArray rtf;
    bool ok;
    bool erreur;
    std::optional<QString> texte;
};

void PrintTo(const CasHostile& c, std::ostream* os) {
    *os << c.nom;
}

class Hostile : public ::testing::TestWithParam<CasHostile> {};

TEST_P(Hostile, GivesAClearResult) {
    const CasHostile& cas = GetParam();
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("intact"));
    const rtf::Lecture l = rtf::lire(cas.rtf, doc);
    EXPECT_EQ(l.ok, cas.ok);
    EXPECT_EQ(!l.erreur.isEmpty(), cas.erreur) << l.erreur.toStdString();
    if (!cas.ok) {
        EXPECT_EQ(texteDe(doc), "intact");
    }
    if (cas.texte) {
        EXPECT_EQ(texteDe(doc), *cas.texte);
    }
    if (l.ok) {
        // Whatever was read writes out as RTF that reads back to the same text, without fault.
        QTextDocument relu;
        const rtf::Lecture r = rtf::lire(rtf::ecrire(doc), relu);
        EXPECT_TRUE(r.ok && r.erreur.isEmpty()) << r.erreur.toStdString();
        EXPECT_EQ(texteDe(relu), texteDe(doc));
    }
}

QByteArray imbrique(int n, bool fermer) {
    return "{\\rtf1" + QByteArray(n, '{') + "x" + (fermer ? QByteArray(n, '}') + "}" : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, Hostile,
    ::testing::Values(
        CasHostile{"PasDuRtf", "Bonjour", false, true, {}}, CasHostile{"Vide", "", false, true, {}},
        CasHostile{"EnteteTronquee", "  {\\rt", false, true, {}},
        CasHostile{"Html", "<html>{\\rtf1 a}</html>", false, true, {}},
        CasHostile{"BlancsAvant", " \r\n\t{\\rtf1 a}", true, false, "a"},
        CasHostile{"AccoladesManquantes", "{\\rtf1{\\b gras{\\i", true, true, "gras"},
        CasHostile{"AccoladesEnTrop", "{\\rtf1 a}}}b", true, true, "a"},
        CasHostile{"CentMilleGroupes", imbrique(100000, true), true, true, "x"},
        CasHostile{"CentMilleGroupesOuverts", imbrique(100000, false), true, true, "x"},
        CasHostile{"CentMilleDestinations",
                   "{\\rtf1 a" + QByteArray(100000, '{') + "\\*\\x" + QByteArray(50000, '}') + "b", true,
                   true, "ab"},
        CasHostile{"GrandsNombres",
                   "{\\rtf1\\fs99999999999999999999 a\\cf-99999999999 b\\f99999999999999 c"
                   "\\b99999999999999999999999999 d\\bin-5 e\\u-99999999999?f\\uc999999999999 \\u65 ghij}",
                   true, false, QStringLiteral("abcde\u8000fA")},
        CasHostile{"HexTronque", "{\\rtf1 a\\'e", true, true, "ae"},
        CasHostile{"HexInvalide", "{\\rtf1 a\\'zzb}", true, true, "azzb"},
        CasHostile{"BarreALaFin", "{\\rtf1 a\\", true, true, "a"},
        CasHostile{"BinTropLong", "{\\rtf1 a\\bin999999999 xyz}", true, true, "a"},
        CasHostile{"BinTropLongDansUneDestination", "{\\rtf1 a{\\*\\x\\bin99 }b}", true, true, "a"},
        CasHostile{"OctetsNul", QByteArray("{\\rtf1 a\0b\\'00c\\u0?d\0}\0", 23), true, false, "abcd"},
        CasHostile{"ChampsSansFin",
                   "{\\rtf1" + QByteArray("{\\field{\\*\\fldinst HYPERLINK x").repeated(5000), true, true,
                   ""},
        CasHostile{"ResultatsRepetes",
                   "{\\rtf1{\\field{\\*\\fldinst HYPERLINK " + QByteArray(20000, 'u') + "}" +
                       QByteArray("{\\fldrslt r}").repeated(20000) + "}}",
                   true, false, QString(20000, 'r')}),
    [](const auto& info) { return std::string(info.param.nom); });

} // namespace
