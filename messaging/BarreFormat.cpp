#include "messaging/BarreFormat.h"

#include "messaging/uRichEditWithLinks.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QToolButton>
#include <tuple>

namespace {

// The standard and extended colours, with their names.
constexpr struct {
    const char16_t* nom;
    QRgb couleur;
} kCouleurs[] = {
    {u"Noir", 0x000000},     {u"Bordeaux", 0x800000},     {u"Vert", 0x008000},
    {u"Olive", 0x808000},    {u"Marine", 0x000080},       {u"Violet", 0x800080},
    {u"Sarcelle", 0x008080}, {u"Gris", 0x808080},         {u"Argent", 0xC0C0C0},
    {u"Rouge", 0xFF0000},    {u"Citron vert", 0x00FF00},  {u"Jaune", 0xFFFF00},
    {u"Bleu", 0x0000FF},     {u"Fuchsia", 0xFF00FF},      {u"Turquoise", 0x00FFFF},
    {u"Blanc", 0xFFFFFF},    {u"Vert monnaie", 0xC0DCC0}, {u"Bleu ciel", 0xA6CAF0},
    {u"Crème", 0xFFFBF0},    {u"Gris moyen", 0xA4A0A0},
};

QIcon pastille(QColor c) {
    QPixmap p(12, 12);
    p.fill(c);
    QPainter(&p).drawRect(0, 0, 11, 11);
    return QIcon(p);
}

// Four lines of unequal length, set against the side the paragraph goes to.
QIcon iconeAlignement(Qt::Alignment a) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setPen(QPen(Qt::black, 2));
    const int longueurs[] = {14, 9, 12, 7};
    for (int i = 0; i < 4; ++i) {
        const int l = longueurs[i];
        const int x = a & Qt::AlignRight ? 15 - l : a & Qt::AlignHCenter ? (16 - l) / 2 : 1;
        peintre.drawLine(x, 2 + 4 * i, x + l - 1, 2 + 4 * i);
    }
    return QIcon(p);
}

QToolButton* bouton(QToolBar* barre, const char* nom, const QString& texte, bool cochable) {
    auto* b = new QToolButton(barre);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setCheckable(cochable);
    barre->addWidget(b);
    return b;
}

} // namespace

TBarreFormat::TBarreFormat(TRichEditWithLinks& composeur, const Noms& noms, QWidget* parent)
    : QToolBar(parent), m_composeur(composeur) {
    setObjectName(QLatin1String(noms.barre));
    m_police = new QComboBox(this);
    m_police->setObjectName(QLatin1String(noms.police));
    m_police->addItems(QFontDatabase::families());
    // Long font names must not push the last tools out of sight.
    m_police->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_police->setMinimumContentsLength(12);
    addWidget(m_police);
    m_couleur = new QComboBox(this);
    m_couleur->setObjectName(QLatin1String(noms.couleur));
    m_couleur->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_couleur->setMinimumContentsLength(6);
    for (const auto& c : kCouleurs)
        m_couleur->addItem(pastille(QColor(c.couleur)), QString::fromUtf16(c.nom), QColor(c.couleur));
    addWidget(m_couleur);
    m_taille = new QSpinBox(this);
    m_taille->setObjectName(QLatin1String(noms.taille));
    m_taille->setRange(0, 1638);
    addWidget(m_taille);
    m_gras = bouton(this, noms.gras, QStringLiteral("G"), true);
    m_italique = bouton(this, noms.italique, QStringLiteral("I"), true);
    m_souligne = bouton(this, noms.souligne, QStringLiteral("S"), true);
    QFont f = m_gras->font();
    f.setBold(true);
    m_gras->setFont(f);
    f = m_italique->font();
    f.setItalic(true);
    m_italique->setFont(f);
    f = m_souligne->font();
    f.setUnderline(true);
    m_souligne->setFont(f);
    addSeparator();
    // The tags of the alignment buttons: 0 left, 1 right, 2 centre.
    m_alignement = new QButtonGroup(this);
    for (const auto& [nom, tag, alignement, infobulle] :
         {std::tuple{noms.gauche, 0, Qt::AlignLeft, "Aligner à gauche"},
          std::tuple{noms.centre, 2, Qt::AlignHCenter, "Centrer"},
          std::tuple{noms.droite, 1, Qt::AlignRight, "Aligner à droite"}}) {
        QToolButton* b = bouton(this, nom, QString(), true);
        b->setIcon(iconeAlignement(alignement));
        b->setToolTip(QString::fromUtf8(infobulle));
        m_alignement->addButton(b, tag);
    }
    addSeparator();
    QToolButton* lien = bouton(this, noms.lien, QStringLiteral("Lien"), false);
    QToolButton* sansLien = bouton(this, noms.sansLien, QStringLiteral("Sans lien"), false);

    connect(m_police, &QComboBox::textActivated, this, [this](const QString& famille) {
        QTextCharFormat f;
        f.setFontFamilies({famille});
        appliquer(f);
    });
    connect(m_couleur, &QComboBox::activated, this, [this](int i) {
        QTextCharFormat f;
        f.setForeground(m_couleur->itemData(i).value<QColor>());
        appliquer(f);
    });
    connect(m_taille, &QSpinBox::valueChanged, this, [this](int taille) {
        if (taille <= 0)
            return; // no font has a size of nothing
        QTextCharFormat f;
        f.setFontPointSize(taille);
        appliquer(f);
    });
    connect(m_gras, &QToolButton::toggled, this, [this](bool b) {
        QTextCharFormat f;
        f.setFontWeight(b ? QFont::Bold : QFont::Normal);
        appliquer(f);
    });
    connect(m_italique, &QToolButton::toggled, this, [this](bool b) {
        QTextCharFormat f;
        f.setFontItalic(b);
        appliquer(f);
    });
    connect(m_souligne, &QToolButton::toggled, this, [this](bool b) {
        QTextCharFormat f;
        f.setFontUnderline(b);
        appliquer(f);
    });
    connect(m_alignement, &QButtonGroup::idClicked, this, [this](int tag) {
        m_composeur.setAlignment(tag == 1 ? Qt::AlignRight : tag == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    });
    connect(lien, &QToolButton::clicked, this, [this] { emit lienDemande(true); });
    connect(sansLien, &QToolButton::clicked, this, [this] { emit lienDemande(false); });
    connect(&m_composeur, &QTextEdit::currentCharFormatChanged, this, &TBarreFormat::suivre);
    connect(&m_composeur, &QTextEdit::cursorPositionChanged, this, &TBarreFormat::suivre);
    suivre();
}

void TBarreFormat::appliquer(const QTextCharFormat& format) {
    // On the selection when there is one, else on what will be typed next.
    m_composeur.mergeCurrentCharFormat(format);
    m_composeur.setFocus();
}

void TBarreFormat::suivre() {
    const QTextCharFormat f = m_composeur.currentCharFormat();
    const QFont police = f.font();
    const QSignalBlocker b1(m_police), b2(m_couleur), b3(m_taille), b4(m_gras), b5(m_italique),
        b6(m_souligne);
    m_police->setCurrentIndex(m_police->findText(police.family()));
    const QColor couleur = f.foreground().color();
    m_couleur->setCurrentIndex(m_couleur->findData(QColor(couleur.rgb())));
    m_taille->setValue(police.pointSize() > 0 ? police.pointSize() : 0);
    m_gras->setChecked(police.bold());
    m_italique->setChecked(police.italic());
    m_souligne->setChecked(police.underline());
    const Qt::Alignment a = m_composeur.alignment();
    const int tag = a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
    if (QAbstractButton* actif = m_alignement->button(tag))
        actif->setChecked(true);
}

void TBarreFormat::Reinitialiser(TRichEditWithLinks& composeur) {
    composeur.clear();
    QFont police(QStringLiteral("Courier New"));
    police.setPointSize(10);
    composeur.document()->setDefaultFont(police);
    QTextCharFormat f;
    f.setFont(police);
    f.setForeground(Qt::black);
    composeur.setCurrentCharFormat(f);
    composeur.setAlignment(Qt::AlignLeft);
}
