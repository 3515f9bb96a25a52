/*
 * The events window owns a TPlanificateur and answers its IActionsEvenement calls. It turns the
 * entry page's buttons and the reminder page's buttons into edits of the scheduler's two lists.
 * Each list row holds its record's raw address in kRoleEvenement; selectionne returns it only
 * while the scheduler still lists that record. The list is cleared before any call that may free
 * or reorder records. Clock, store and file dialog come from Services when given; otherwise the
 * window makes and owns system ones, and the references point at whichever exists.
 */
#include "scheduler/URendezVous.h"

#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "scheduler/Moments.h"
#include "scheduler/Rappels.h"
#include "shell/base/Boites.h"
#include "shell/base/Bureau.h"
#include "shell/base/Controles.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/Notifications.h"
#include "shell/base/RapportErreur.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace r = reglages;

namespace {

// Number of event types. It is also the offset from an active type's image to its greyed image.
constexpr int kTypes = 4;
// Index of "Autre" in the frequency chooser; choosing it enables the four counts.
constexpr int kFrequenceAutre = 6;
// Index of "Autre" in the warning chooser.
constexpr int kPrevenirAutre = 5;
// TypeExtinction stored when no shutdown kind is chosen.
constexpr quint8 kSansExtinction = 255;
constexpr int kRoleEvenement = Qt::UserRole;

class TDialogueQt final : public IDialogueFichier {
public:
    QString choisir(QWidget* parent, const QString& titre, const QString& filtre,
                    const QString& dossier) override {
        return QFileDialog::getOpenFileName(parent, titre, dossier, filtre);
    }
};

// A named combo box filled with the UTF-8 texts in order, so each item's index is the stored
// value.
QComboBox* choix(QWidget* parent, const char* nom, std::initializer_list<const char*> textes) {
    auto* c = nomme(new QComboBox(parent), nom);
    for (const char* t : textes)
        c->addItem(QString::fromUtf8(t));
    return c;
}

// A count of at most three characters with its up-down buttons; what is typed is checked only
// when the form is read, as the entry never refused a keystroke.
QLineEdit* compteur(QWidget* parent, QGridLayout* grille, int colonne, const char* nom, const char* libelle,
                    int maximum) {
    auto* l = new QVBoxLayout;
    l->addWidget(
        nomme(new QLabel(QString::fromUtf8(libelle), parent), (QByteArray("Label_") + nom).constData()));
    auto* ligne = new QHBoxLayout;
    auto* e = nomme(new QLineEdit(QStringLiteral("0"), parent), (QByteArray("Edit_") + nom).constData());
    e->setMaxLength(3);
    e->setMaximumWidth(40);
    ligne->addWidget(e);
    auto* fleches = new QVBoxLayout;
    fleches->setSpacing(0);
    // One up and one down button, named "_UpDown_<nom>_Plus" and "_UpDown_<nom>_Moins";
    // activerCompteurs finds them by that prefix.
    for (const int pas : {1, -1}) {
        auto* f = nomme(new QToolButton(parent),
                        (QByteArray("_UpDown_") + nom + (pas > 0 ? "_Plus" : "_Moins")).constData());
        f->setArrowType(pas > 0 ? Qt::UpArrow : Qt::DownArrow);
        f->setFixedSize(16, 11);
        // Text that is not a number counts as 0, and the result is clamped to [0, maximum]. "abc"
        // plus one gives 1; 500 plus one with a maximum of 500 stays 500.
        QObject::connect(f, &QToolButton::clicked, e, [e, pas, maximum] {
            bool ok = false;
            const int v = e->text().trimmed().toInt(&ok);
            e->setText(QString::number(std::clamp((ok ? v : 0) + pas, 0, maximum)));
        });
        fleches->addWidget(f);
    }
    ligne->addLayout(fleches);
    ligne->addStretch();
    l->addLayout(ligne);
    grille->addLayout(l, 0, colonne);
    return e;
}

// A whole number as the entry field holds it, or nothing.
std::optional<quint16> lireCompte(const QLineEdit* e) {
    // One to three digits after trimming, so at most 999 fits in quint16. Empty, signed or longer
    // text is refused.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{1,3}$"));
    const QString t = e->text().trimmed();
    if (!chiffres.match(t).hasMatch())
        return std::nullopt;
    return quint16(t.toUInt());
}

QStringList lignesDe(const QPlainTextEdit* memo) {
    const QString t = memo->toPlainText();
    // An empty memo gives no lines rather than one empty line.
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

// Images 0–3: active rendez-vous, program, mail, shutdown; 4–7 the same, inactive (greyed).
QIcon image(int index) {
    static const std::array<QColor, kTypes> couleurs{QColor(30, 90, 200), QColor(40, 150, 60),
                                                     QColor(220, 140, 20), QColor(200, 40, 40)};
    static const std::array<QChar, kTypes> lettres{u'R', u'P', u'@', u'X'};
    // Index 5, for example, is type 1 greyed: a grey square with "P".
    const int type = index % kTypes;
    QPixmap px(16, 16);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(index < kTypes ? couleurs[type] : QColor(160, 160, 160));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(lettres[type]));
    return QIcon(px);
}

QTime heureDe(double t) {
    // Time of day from the millisecond-rounded moment, in [0, 86400000).
    const qint64 ms = moments::msDe(t) - moments::jourDe(t) * moments::kMsParJour;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

void journaliser(const QString& operation, const QString& message) {
    SansInterruption([&] {
        // Records the mail or launch problem under "Courrier" in the program's folder.
        Contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("Courrier"), operation, message);
    });
}

} // namespace

int TForm_RendezVous::ImageDe(const TEnregistrementEvenement& e) {
    // Types outside 0–3 have no image (-1). Active types use 0–3 and inactive ones 4–7.
    if (e.TypeEvenement >= kTypes)
        return -1;
    return e.TypeEvenement + (e.Actif ? 0 : kTypes);
}

TForm_RendezVous::TForm_RendezVous(IPrincipale& principale, IAlimentation& alimentation, Services services,
                                   QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_RendezVous"), parent), m_principale(principale),
      m_alimentation(alimentation),
      m_horlogeSysteme(services.horloge ? nullptr : std::make_unique<THorlogeSysteme>()),
      m_stockageContexte(services.stockage ? nullptr : std::make_unique<TStockageContexte>(Contexte())),
      m_dialogueQt(services.dialogue ? nullptr : std::make_unique<TDialogueQt>()),
      m_horloge(services.horloge ? *services.horloge : *m_horlogeSysteme),
      m_stockage(services.stockage ? *services.stockage : *m_stockageContexte),
      m_dialogue(services.dialogue ? *services.dialogue : *m_dialogueQt),
      m_courrier(new TEnvoiCourrier(services.sendmail, this)),
      m_planificateur(
          std::make_unique<TPlanificateur>(m_horloge, static_cast<IActionsEvenement&>(*this), m_stockage)) {
    setWindowTitle(QStringLiteral("Bavardin - Rendez-vous"));
    setMinimumSize(750, 600);

    auto* racine = new QVBoxLayout(Client());
    m_pages = nomme(new QStackedWidget(Client()), "PageControl_RendezVous");
    racine->addWidget(m_pages);

    // Entry page.
    m_pageSaisie = nomme(new QWidget(m_pages), "TabSheet_Saisie");
    m_pages->addWidget(m_pageSaisie);
    // The groups in two columns above, the type's page and the list side by side below.
    auto* saisie = new QGridLayout(m_pageSaisie);
    auto* gauche = new QVBoxLayout;
    auto* milieu = new QVBoxLayout;
    saisie->addLayout(gauche, 0, 0);
    saisie->addLayout(milieu, 0, 1);

    auto* gEvenement = nomme(new QGroupBox(QStringLiteral("Evenement"), m_pageSaisie), "GroupBox_Evenement");
    auto* fe = new QFormLayout(gEvenement);
    m_nom = nomme(new QLineEdit(gEvenement), "Edit_Nom");
    m_date = nomme(new QDateEdit(gEvenement), "DateTimePicker_Date");
    // Dates are shown in the default locale's long format.
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_date->setCalendarPopup(true);
    // Stored and imported dates go back further than the picker's default range: selecting such
    // an event must not move it.
    m_date->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    m_heure = nomme(new QTimeEdit(gEvenement), "DateTimePicker_Heure");
    m_heure->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    fe->addRow(etiquette(gEvenement, "Label_Nom", "Nom :"), m_nom);
    fe->addRow(etiquette(gEvenement, "Label_Date", "Date :"), m_date);
    fe->addRow(etiquette(gEvenement, "Label_Heure", "Heure :"), m_heure);
    gauche->addWidget(gEvenement);

    auto* gFrequence = nomme(new QGroupBox(QStringLiteral("Fréquence"), m_pageSaisie), "GroupBox_Frequence");
    auto* lf = new QVBoxLayout(gFrequence);
    m_frequence = choix(gFrequence, "cb_Frequence",
                        {"Une seule fois", "Toutes les heures", "Tous les jours", "Toutes les semaines",
                         "Tous les mois", "Tous les ans", "Autre"});
    lf->addWidget(m_frequence);
    auto* grilleF = new QGridLayout;
    // The counts' maxima apply only to the arrow buttons. Typed values up to 999 are accepted when
    // the form is read.
    m_frequenceAutre = {compteur(gFrequence, grilleF, 0, "FrequenceMois", "Mois", 60),
                        compteur(gFrequence, grilleF, 1, "FrequenceJours", "Jours", 500),
                        compteur(gFrequence, grilleF, 2, "FrequenceHeures", "Heures", 500),
                        compteur(gFrequence, grilleF, 3, "FrequenceMinutes", "Minutes", 500)};
    lf->addLayout(grilleF);
    milieu->addWidget(gFrequence);

    auto* gJours = nomme(new QGroupBox(QStringLiteral("Jour(s) à exclure de la programmation"), m_pageSaisie),
                         "GroupBox_JoursExclus");
    auto* lj = new QHBoxLayout(gJours);
    const std::array<std::pair<const char*, const char*>, 7> jours{{{"SpeedButton_Lundi", "L"},
                                                                    {"SpeedButton_Mardi", "Ma"},
                                                                    {"SpeedButton_Mercredi", "Me"},
                                                                    {"SpeedButton_Jeudi", "J"},
                                                                    {"SpeedButton_Vendredi", "V"},
                                                                    {"SpeedButton_Samedi", "S"},
                                                                    {"SpeedButton_Dimanche", "D"}}};
    // Button i is bit i of JoursAExclure: Monday is bit 0 and Sunday bit 6.
    for (std::size_t i = 0; i < jours.size(); ++i) {
        auto* b = nomme(new QToolButton(gJours), jours[i].first);
        b->setText(QString::fromUtf8(jours[i].second));
        b->setCheckable(true);
        b->setMinimumWidth(30);
        lj->addWidget(b);
        m_jours[i] = b;
    }
    lj->addStretch();
    gauche->addWidget(gJours);

    auto* gPrevenir = nomme(new QGroupBox(QStringLiteral("Prevenir"), m_pageSaisie), "GroupBox_Prevenir");
    auto* lp = new QVBoxLayout(gPrevenir);
    m_prevenir = choix(
        gPrevenir, "cb_Prevenir",
        {"5 minutes avant", "1 heure avant", "1 jour avant", "1 semaine avant", "1 mois avant", "Autre"});
    lp->addWidget(m_prevenir);
    auto* grilleP = new QGridLayout;
    m_prevenirAutre = {compteur(gPrevenir, grilleP, 0, "PrevenirMois", "Mois", 60),
                       compteur(gPrevenir, grilleP, 1, "PrevenirJours", "Jours", 500),
                       compteur(gPrevenir, grilleP, 2, "PrevenirHeures", "Heures", 500),
                       compteur(gPrevenir, grilleP, 3, "PrevenirMinutes", "Minutes", 500)};
    lp->addLayout(grilleP);
    lp->addWidget(etiquette(gPrevenir, "Label_MajAPartir", "Maj à partir :"));
    auto* maj = new QHBoxLayout;
    m_dateCourante =
        nomme(new QCheckBox(QStringLiteral("De la date courante"), gPrevenir), "CheckBox_DateCourante");
    m_heureCourante =
        nomme(new QCheckBox(QStringLiteral("De l'heure courante"), gPrevenir), "CheckBox_HeureCourante");
    maj->addWidget(m_dateCourante);
    maj->addWidget(m_heureCourante);
    maj->addStretch();
    lp->addLayout(maj);
    milieu->addWidget(gPrevenir);

    auto* gProprietes =
        nomme(new QGroupBox(QStringLiteral("Propriétés"), m_pageSaisie), "GroupBox_Proprietes");
    auto* lpr = new QGridLayout(gProprietes);
    lpr->addWidget(etiquette(gProprietes, "Label_TypeEvenement", "Type d'évènement :"), 0, 0);
    m_type = choix(gProprietes, "cb_TypeEvenement",
                   {"Rendez-vous", "Execution de programme", "Courrier électronique",
                    "Initialiser et éteindre la machine"});
    lpr->addWidget(m_type, 0, 1, 1, 2);
    m_actif = nomme(new QCheckBox(QStringLiteral("Actif"), gProprietes), "CheckBox_Actif");
    m_supprimer = nomme(new QCheckBox(QStringLiteral("Supprimer apres emploi"), gProprietes),
                        "CheckBox_SupprimerApresEmploi");
    lpr->addWidget(m_actif, 1, 0);
    lpr->addWidget(m_supprimer, 1, 1, 1, 2);
    lpr->setColumnStretch(2, 1);
    gauche->addWidget(gProprietes);
    gauche->addStretch();
    milieu->addStretch();

    // The complement pages, one per type, without tabs.
    m_complements = nomme(new QStackedWidget(m_pageSaisie), "PageControl_Type");
    auto* pRdv =
        nomme(new QGroupBox(QStringLiteral("Rendez-vous"), m_complements), "TabSheet_TypeRendezVous");
    auto* lr = new QVBoxLayout(pRdv);
    lr->addWidget(etiquette(pRdv, "Label_TexteEvenement", "Texte de l'évènement :"));
    m_texte = nomme(new QPlainTextEdit(pRdv), "Memo_TexteEvenement");
    lr->addWidget(m_texte);
    auto* lj2 = new QHBoxLayout;
    m_joindre = nomme(new QCheckBox(QStringLiteral("Joindre un mail à :"), pRdv), "CheckBox_JoindreMail");
    m_adresseJointe = nomme(new QLineEdit(pRdv), "Edit_JoindreMail");
    lj2->addWidget(m_joindre);
    lj2->addWidget(m_adresseJointe, 1);
    lr->addLayout(lj2);

    auto* pProg =
        nomme(new QGroupBox(QStringLiteral("Programme à executer"), m_complements), "TabSheet_Programme");
    auto* lpg = new QGridLayout(pProg);
    m_programme = nomme(new QLineEdit(pProg), "Edit_Programme");
    m_parametres = nomme(new QLineEdit(pProg), "Edit_Parametres");
    QPushButton* parcourir = bouton(pProg, "EncartaButton_Parcourir", "...");
    QPushButton* essayer = bouton(pProg, "EncartaButton_EssayerProgramme", "Exécuter maintenant !");
    lpg->addWidget(etiquette(pProg, "Label_Programme", "Programme à executer :"), 0, 0);
    lpg->addWidget(m_programme, 0, 1);
    lpg->addWidget(parcourir, 0, 2);
    lpg->addWidget(etiquette(pProg, "Label_Parametres", "Paramètres :"), 1, 0);
    lpg->addWidget(m_parametres, 1, 1, 1, 2);
    lpg->addWidget(essayer, 2, 1, 1, 2, Qt::AlignRight);
    lpg->setRowStretch(3, 1);

    auto* pCourrier =
        nomme(new QGroupBox(QStringLiteral("Envoi de courrier"), m_complements), "TabSheet_Courrier");
    auto* lc = new QFormLayout(pCourrier);
    m_destinataire = nomme(new QLineEdit(pCourrier), "Edit_Destinataire");
    m_sujet = nomme(new QLineEdit(pCourrier), "Edit_Sujet");
    m_corps = nomme(new QPlainTextEdit(pCourrier), "Memo_Courrier");
    lc->addRow(etiquette(pCourrier, "Label_Destinataire", "Destinataire du courrier :"), m_destinataire);
    lc->addRow(etiquette(pCourrier, "Label_Sujet", "Sujet :"), m_sujet);
    lc->addRow(etiquette(pCourrier, "Label_Contenu", "Contenu :"), m_corps);

    auto* pExtinction =
        nomme(new QGroupBox(QStringLiteral("Extinction"), m_complements), "TabSheet_Extinction");
    auto* lx = new QHBoxLayout(pExtinction);
    m_extinction =
        choix(pExtinction, "cb_TypeExtinction", {"ShutDown", "LogOff", "PowerOff", "Reboot", "Reboot forcé"});
    lx->addWidget(etiquette(pExtinction, "Label_TypeExtinction", "Type d'extinction :"), 0, Qt::AlignTop);
    lx->addWidget(m_extinction, 0, Qt::AlignTop);
    lx->addStretch();
    // Pages are added in type order, so setCurrentIndex(type) shows the matching complement.
    for (QWidget* p : {static_cast<QWidget*>(pRdv), static_cast<QWidget*>(pProg),
                       static_cast<QWidget*>(pCourrier), static_cast<QWidget*>(pExtinction)})
        m_complements->addWidget(p);
    saisie->addWidget(m_complements, 1, 0);

    auto* droite = new QVBoxLayout;
    saisie->addLayout(droite, 1, 1);
    saisie->setRowStretch(1, 1);
    saisie->setColumnStretch(0, 1);
    saisie->setColumnStretch(1, 1);
    m_liste = nomme(new QTreeWidget(m_pageSaisie), "ListView_RendezVous");
    m_liste->setRootIsDecorated(false);
    m_liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_liste->setSelectionMode(QAbstractItemView::SingleSelection);
    m_liste->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Date"), QStringLiteral("Heure")});
    for (const auto& [colonne, largeur] : {std::pair{0, 180}, {1, 80}, {2, 80}})
        m_liste->setColumnWidth(colonne, largeur);
    m_liste->setContextMenuPolicy(Qt::CustomContextMenu);
    droite->addWidget(m_liste, 1);
    auto* menu = nomme(new QMenu(this), "PopupMenu_RendezVous");
    // Events leave and arrive with all the settings (data export); only the import of dated
    // entries has an action here.
    QAction* exporter = nomme(menu->addAction(QStringLiteral("Exporter...")), "Exporter1");
    QAction* importer = nomme(menu->addAction(QStringLiteral("Importer...")), "Importer1");
    exporter->setEnabled(false);
    importer->setEnabled(false);
    QAction* reimporter = nomme(menu->addAction(QStringLiteral("Re importer")), "Reimporter1");
    // The menu opens at the clicked point, mapped from the viewport to screen coordinates.
    connect(m_liste, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& p) { menu->popup(m_liste->viewport()->mapToGlobal(p)); });

    auto* boutons = new QHBoxLayout;
    QPushButton* nouveau = bouton(m_pageSaisie, "EncartaButton_Nouveau", "Nouveau");
    QPushButton* ajouter = bouton(m_pageSaisie, "EncartaButton_Ajouter", "Ajouter");
    QPushButton* modifier = bouton(m_pageSaisie, "EncartaButton_Modifier", "Modifier");
    QPushButton* supprimer = bouton(m_pageSaisie, "EncartaButton_Supprimer", "Supprimer");
    QPushButton* fermer = bouton(m_pageSaisie, "EncartaButton_Fermer", "Fermer");
    for (QPushButton* b : {nouveau, ajouter, modifier, supprimer, fermer})
        boutons->addWidget(b);
    // The leading stretch pushes the buttons to the right.
    boutons->insertStretch(0);
    saisie->addLayout(boutons, 2, 0, 1, 2);

    // Reminder page.
    m_pageRappel = nomme(new QWidget(m_pages), "TabSheet_RendezVous");
    m_pages->addWidget(m_pageRappel);
    auto* lrp = new QVBoxLayout(m_pageRappel);
    m_rappel = nomme(new QPlainTextEdit(m_pageRappel), "Memo_MessageRappele");
    m_rappel->setReadOnly(true);
    m_rappel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rappel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Monospaced, so the dashed frame lines of the reminder text align.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(15);
    m_rappel->setFont(courier);
    m_rappel->setAutoFillBackground(true);
    lrp->addWidget(m_rappel, 1);
    auto* brp = new QHBoxLayout;
    QPushButton* majBouton = bouton(m_pageRappel, "Button_MAJ", "Mise à jour");
    QPushButton* conserver = bouton(m_pageRappel, "Button_Conserver", "Conserver");
    brp->addStretch();
    brp->addWidget(majBouton);
    brp->addWidget(conserver);
    lrp->addLayout(brp);

    connect(m_liste, &QTreeWidget::itemSelectionChanged, this, &TForm_RendezVous::ListView_RendezVousChange);
    // Only the user's choices switch pages: the program sets the choosers silently, as the form's
    // reset and the row selection expect.
    connect(m_type, &QComboBox::activated, this, &TForm_RendezVous::cb_TypeEvenementChange);
    connect(m_frequence, &QComboBox::activated, this, &TForm_RendezVous::cb_FrequenceChange);
    connect(m_prevenir, &QComboBox::activated, this, &TForm_RendezVous::cb_PrevenirChange);
    connect(m_joindre, &QCheckBox::toggled, m_adresseJointe, &QWidget::setEnabled);
    connect(nouveau, &QPushButton::clicked, this, &TForm_RendezVous::EncartaButton_NouveauClick);
    connect(ajouter, &QPushButton::clicked, this, &TForm_RendezVous::EncartaButton_AjouterClick);
    connect(modifier, &QPushButton::clicked, this, &TForm_RendezVous::EncartaButton_ModifierClick);
    connect(supprimer, &QPushButton::clicked, this, &TForm_RendezVous::EncartaButton_SupprimerClick);
    connect(fermer, &QPushButton::clicked, this, &QWidget::close);
    connect(parcourir, &QPushButton::clicked, this, &TForm_RendezVous::EncartaButton_ParcourirClick);
    connect(essayer, &QPushButton::clicked, this, &TForm_RendezVous::EncartaButton_EssayerProgrammeClick);
    connect(reimporter, &QAction::triggered, this, &TForm_RendezVous::Reimporter1Click);
    connect(majBouton, &QPushButton::clicked, this, &TForm_RendezVous::Button_MAJClick);
    connect(conserver, &QPushButton::clicked, this, &TForm_RendezVous::Button_ConserverClick);
    // A wake-up signal re-arms through Rearmer.
    if (services.reveil)
        connect(services.reveil, &TReveilSysteme::aRearmer, this, &TForm_RendezVous::Rearmer);

    // FormCreate: translation, geometry, the stored events, a fresh form, the timer armed.
    FormCreate();
    RestaurerFenetre();
    // Stored events are loaded before the form is reset and the timer armed, since arming reads
    // the list.
    SansInterruption([this] { m_planificateur->ChargerEvenements(); });
    m_joindre->setChecked(false);
    m_adresseJointe->setEnabled(false);
    // The form starts on a new event at the current date and time.
    EncartaButton_NouveauClick();
    m_planificateur->ArmerTimer();
}

TForm_RendezVous::~TForm_RendezVous() = default;

void TForm_RendezVous::message(const QString& texte) {
    BoiteNonModale(this, QMessageBox::Warning, texte, QStringLiteral("_BoiteRendezVous"));
}

// --- Showing the window ------------------------------------------------------------------------

void TForm_RendezVous::AfficherSaisie() {
    // The timer stays off while the entry page is open; FormClose re-arms it when the window
    // closes.
    m_planificateur->DesactiverTimer();
    m_pages->setCurrentWidget(m_pageSaisie);
    RafraichirListe();
    show();
    raise();
    activateWindow();
}

void TForm_RendezVous::AfficherPageRappel() {
    m_pages->setCurrentWidget(m_pageRappel);
    show();
    raise();
    activateWindow();
}

void TForm_RendezVous::closeEvent(QCloseEvent* e) {
    TForm_Bavardin::closeEvent(e);
    // After the base close handling, the scheduler re-arms and the next notification is shown.
    FormClose();
}

void TForm_RendezVous::FormClose() {
    SansInterruption([this] { m_planificateur->FermetureFenetre(); });
}

void TForm_RendezVous::ArreterPlanificateur() {
    m_liste->clear(); // the rows point at records about to be freed
    SansInterruption([this] { m_planificateur->ArreterPlanificateur(); });
    // The geometry is saved even if stopping the scheduler failed.
    SansInterruption([this] { SauverFenetre(); });
    close();
}

void TForm_RendezVous::Rearmer() {
    // Off on purpose while the window is open for editing, after a shutdown event, at the end.
    if (m_planificateur->EnFermeture() || !m_planificateur->TimerArme())
        return;
    // Restarted even when the interval is the same: the old count ran on a clock that was wrong.
    m_planificateur->DesactiverTimer();
    m_planificateur->ArmerTimer();
}

// --- The list and the form ---------------------------------------------------------------------

void TForm_RendezVous::RafraichirListe() {
    // This reorders the scheduler's own list by date. CalculerIntervalle sorts it by alert moment
    // again before choosing.
    TrierParDate(m_planificateur->ListeEvenements());
    // Signals are blocked so that clearing and refilling do not call ListView_RendezVousChange and
    // overwrite the form.
    const QSignalBlocker silence(m_liste);
    m_liste->clear();
    QList<QTreeWidgetItem*> lignes;
    for (const auto& e : m_planificateur->ListeEvenements()) {
        auto* l = new QTreeWidgetItem(
            {e->Nom, DateCourte(moments::dateDe(e->DateEvenement)), HeureLongue(heureDe(e->DateEvenement))});
        // The record's address, read back by selectionne and selectionnerEvenement.
        l->setData(0, kRoleEvenement, QVariant::fromValue(quintptr(e.get())));
        const int i = ImageDe(*e);
        // The image index is stored even when it is -1, with the icon set only for valid indices.
        l->setData(0, kRoleImage, i);
        if (i >= 0)
            l->setIcon(0, image(i));
        lignes << l;
    }
    m_liste->addTopLevelItems(lignes);
}

TEnregistrementEvenement* TForm_RendezVous::selectionne() const {
    const QList<QTreeWidgetItem*> choisis = m_liste->selectedItems();
    if (choisis.isEmpty())
        return nullptr;
    // The stored integer is turned back into a pointer, but only returned after the loop below
    // finds it among the listed records.
    auto* e = reinterpret_cast<TEnregistrementEvenement*>(
        choisis.first()->data(0, kRoleEvenement).value<quintptr>());
    // Only a record the list still holds.
    for (const auto& p : m_planificateur->ListeEvenements())
        if (p.get() == e)
            return e;
    return nullptr;
}

void TForm_RendezVous::selectionnerLigne(int ligne) {
    if (QTreeWidgetItem* l = m_liste->topLevelItem(ligne))
        m_liste->setCurrentItem(l);
}

void TForm_RendezVous::selectionnerEvenement(const TEnregistrementEvenement* e) {
    for (int i = 0; i < m_liste->topLevelItemCount(); ++i)
        if (m_liste->topLevelItem(i)->data(0, kRoleEvenement).value<quintptr>() == quintptr(e)) {
            selectionnerLigne(i);
            return;
        }
}

void TForm_RendezVous::remplirCompteurs(const std::array<QLineEdit*, 4>& champs, const TDureeAutre& d) {
    const std::array<quint16, 4> v{d.Mois, d.Jours, d.Heures, d.Minutes};
    // Counts in the order months, days, hours, minutes, the same order as the fields.
    for (std::size_t i = 0; i < champs.size(); ++i)
        champs[i]->setText(QString::number(v[i]));
}

void TForm_RendezVous::activerCompteurs(const std::array<QLineEdit*, 4>& champs, bool actif) {
    for (QLineEdit* c : champs) {
        c->setEnabled(actif);
        // Disabled counts are reset to 0, so a non-"Autre" choice reads back as zeros.
        if (!actif)
            c->setText(QStringLiteral("0"));
        // "Edit_X" without its 5-character prefix gives X, matching the arrows named
        // "_UpDown_X_Plus" and "_UpDown_X_Moins".
        for (QToolButton* f : c->parentWidget()->findChildren<QToolButton*>(QRegularExpression(
                 QStringLiteral("^_UpDown_") + c->objectName().mid(5) + QStringLiteral("_"))))
            f->setEnabled(actif);
    }
}

void TForm_RendezVous::ListView_RendezVousChange() {
    const TEnregistrementEvenement* e = selectionne();
    if (!e)
        return;
    m_nom->setText(e->Nom);
    m_date->setDate(moments::dateDe(e->DateEvenement));
    m_heure->setTime(heureDe(e->DateEvenement));
    // Out-of-range stored values leave the chooser empty (-1) rather than showing a wrong entry.
    m_type->setCurrentIndex(e->TypeEvenement < kTypes ? e->TypeEvenement : -1);
    m_frequence->setCurrentIndex(e->Frequence <= kFrequenceAutre ? e->Frequence : -1);
    m_prevenir->setCurrentIndex(e->Prevenir <= kPrevenirAutre ? e->Prevenir : -1);
    m_dateCourante->setChecked(e->MajAPartirDuJourCourant);
    m_heureCourante->setChecked(e->MajAPartirDeHeureCourante);
    for (std::size_t i = 0; i < m_jours.size(); ++i)
        m_jours[i]->setChecked((e->JoursAExclure & (1 << i)) != 0);
    m_actif->setChecked(e->Actif);
    m_supprimer->setChecked(e->SupprimeApresEmploi);
    // The attached mail applies only to a new addition, so it is unchecked on each selection.
    m_joindre->setChecked(false);
    // The choosers were set by the program, which emits no activated signal, so the pages and
    // counts are brought up to date here by direct calls.
    cb_TypeEvenementChange();
    cb_FrequenceChange();
    cb_PrevenirChange();
}

void TForm_RendezVous::cb_TypeEvenementChange() {
    const int type = m_type->currentIndex();
    // An empty or unknown type leaves the current complement page shown.
    if (type >= 0 && type < kTypes)
        m_complements->setCurrentIndex(type);
    const TEnregistrementEvenement* e = selectionne();
    if (!e) {
        // A new program event acts at its own time once the four counts stay 0.
        if (type == 1 && m_prevenir->currentIndex() < 0)
            m_prevenir->setCurrentIndex(kPrevenirAutre);
        return;
    }
    switch (type) {
    case 0:
        // The memo is filled from the record's text file.
        m_texte->setPlainText(LireTexteEvenement(*e).join(u'\n'));
        break;
    case 1:
        m_programme->setText(e->FichierEvenement);
        m_parametres->setText(e->ParametreEvenement);
        break;
    case 2:
        m_corps->setPlainText(LireTexteEvenement(*e).join(u'\n'));
        m_destinataire->setText(e->CourrierDestinataire);
        m_sujet->setText(e->CourrierSujet);
        break;
    case 3:
        // An out-of-range kind, including kSansExtinction, leaves the chooser empty.
        m_extinction->setCurrentIndex(e->TypeExtinction < m_extinction->count() ? e->TypeExtinction : -1);
        break;
    default:
        break;
    }
}

void TForm_RendezVous::cb_FrequenceChange() {
    const bool autre = m_frequence->currentIndex() == kFrequenceAutre;
    activerCompteurs(m_frequenceAutre, autre);
    // Counts are filled from the record only when "Autre" is chosen and a row is selected;
    // otherwise they stay at 0.
    if (const TEnregistrementEvenement* e = selectionne(); autre && e)
        remplirCompteurs(m_frequenceAutre, e->FrequenceAutre);
}

void TForm_RendezVous::cb_PrevenirChange() {
    const bool autre = m_prevenir->currentIndex() == kPrevenirAutre;
    activerCompteurs(m_prevenirAutre, autre);
    if (const TEnregistrementEvenement* e = selectionne(); autre && e)
        remplirCompteurs(m_prevenirAutre, e->PrevenirAutre);
}

void TForm_RendezVous::EncartaButton_NouveauClick() {
    m_complements->setCurrentIndex(0);
    // The current local moment sets the date and time fields.
    const double maintenant = moments::momentLocal(m_horloge.maintenant());
    m_date->setDate(moments::dateDe(maintenant));
    m_heure->setTime(heureDe(maintenant));
    m_type->setCurrentIndex(0);
    m_prevenir->setCurrentIndex(0);
    m_frequence->setCurrentIndex(0);
    // No shutdown kind chosen; it is read back as kSansExtinction.
    m_extinction->setCurrentIndex(-1);
    m_actif->setChecked(true);
    m_supprimer->setChecked(false);
    for (QLineEdit* c : {m_programme, m_parametres, m_destinataire, m_sujet, m_nom})
        c->clear();
    m_corps->clear();
    m_texte->clear();
}

std::unique_ptr<TEnregistrementEvenement> TForm_RendezVous::lireFormulaire() {
    // The four warning counts come first, then the four frequency counts; the indices below follow
    // that order.
    std::array<quint16, 8> comptes{};
    const std::array<QLineEdit*, 8> champs{m_prevenirAutre[0],  m_prevenirAutre[1],  m_prevenirAutre[2],
                                           m_prevenirAutre[3],  m_frequenceAutre[0], m_frequenceAutre[1],
                                           m_frequenceAutre[2], m_frequenceAutre[3]};
    for (std::size_t i = 0; i < champs.size(); ++i) {
        const std::optional<quint16> v = lireCompte(champs[i]);
        // The first invalid count stops the read with a message and focus on that field; nothing
        // is built.
        if (!v) {
            message(QStringLiteral("« %1 » n'est pas un nombre entier valide.").arg(champs[i]->text()));
            champs[i]->setFocus();
            return nullptr;
        }
        comptes[i] = *v;
    }
    auto e = std::make_unique<TEnregistrementEvenement>();
    e->Nom = m_nom->text();
    // An empty chooser (-1) is stored as 0.
    e->TypeEvenement = quint8(std::max(0, m_type->currentIndex()));
    e->Actif = m_actif->isChecked();
    e->RappelAffiche = false;
    e->SupprimeApresEmploi = m_supprimer->isChecked();
    // The date's day count plus the time as a fraction of a day: 12:00:00 adds 43200000 / 86400000
    // = 0.5.
    e->DateEvenement = moments::momentDe(m_date->date()) +
                       double(m_heure->time().msecsSinceStartOfDay()) / double(moments::kMsParJour);
    e->Prevenir = quint8(std::max(0, m_prevenir->currentIndex()));
    e->PrevenirAutre.Mois = comptes[0];
    e->PrevenirAutre.Jours = comptes[1];
    e->PrevenirAutre.Heures = comptes[2];
    e->PrevenirAutre.Minutes = comptes[3];
    e->Frequence = quint8(std::max(0, m_frequence->currentIndex()));
    e->FrequenceAutre.Mois = comptes[4];
    e->FrequenceAutre.Jours = comptes[5];
    e->FrequenceAutre.Heures = comptes[6];
    e->FrequenceAutre.Minutes = comptes[7];
    e->MajAPartirDuJourCourant = m_dateCourante->isChecked();
    e->MajAPartirDeHeureCourante = m_heureCourante->isChecked();
    e->JoursAExclure = 0;
    for (std::size_t i = 0; i < m_jours.size(); ++i)
        if (m_jours[i]->isChecked())
            e->JoursAExclure |= 1 << i;
    e->FichierEvenement = m_programme->text();
    e->ParametreEvenement = m_parametres->text();
    // An empty chooser stores kSansExtinction.
    e->TypeExtinction =
        m_extinction->currentIndex() < 0 ? kSansExtinction : quint8(m_extinction->currentIndex());
    e->CourrierDestinataire = m_destinataire->text();
    e->CourrierSujet = m_sujet->text();
    return e;
}

QStringList TForm_RendezVous::texteDuType(int type) const {
    if (type == 0)
        return lignesDe(m_texte);
    if (type == 2)
        return lignesDe(m_corps);
    return {};
}

void TForm_RendezVous::EncartaButton_AjouterClick() {
    std::unique_ptr<TEnregistrementEvenement> e = lireFormulaire();
    if (!e)
        return;
    const bool joindre = m_joindre->isChecked();
    // Room is needed for two records when a mail goes with the rendez-vous.
    if (!m_planificateur->PeutAjouter(joindre ? 2 : 1)) {
        message(texteLimiteEvenements());
        return;
    }
    std::unique_ptr<TEnregistrementEvenement> compagnon;
    if (joindre) {
        // The mail that goes with the rendez-vous: its name as subject, its text as body.
        compagnon = std::make_unique<TEnregistrementEvenement>(*e);
        compagnon->TypeEvenement = 2;
        compagnon->CourrierDestinataire = m_adresseJointe->text();
        compagnon->CourrierSujet = e->Nom;
    }
    // The memo of the record's own type. The companion takes the rendez-vous memo whatever that
    // type is.
    const QStringList texte = texteDuType(e->TypeEvenement);
    const QStringList corps = lignesDe(m_texte);
    // Set only as the block's last step, so it stays false if anything before it fails, and then
    // nothing is added.
    bool ecrit = false;
    SansInterruption([&] {
        const QString dossier = DossierTextesEvenements();
        CreerDossiers(dossier);
        QStringList pris;
        for (const auto* liste : {&m_planificateur->ListeEvenements(), &m_planificateur->ListeRappels()})
            for (const auto& p : *liste)
                pris << p->FichierMessageEvenement;
        const double maintenant = moments::momentLocal(m_horloge.maintenant());
        // The name is unique among both lists' text files.
        e->FichierMessageEvenement = NouveauFichierTexte(maintenant, pris, dossier);
        if (e->TypeEvenement == 0 || e->TypeEvenement == 2)
            EcrireTexteEvenement(*e, texte, dossier);
        if (compagnon) {
            // The first record's new name is taken too, so the companion gets another one.
            pris << e->FichierMessageEvenement;
            compagnon->FichierMessageEvenement = NouveauFichierTexte(maintenant, pris, dossier);
            try {
                EcrireTexteEvenement(*compagnon, corps, dossier);
            } catch (...) {
                // Its own file could not be written: the first record's file is removed and the
                // failure passes on.
                SupprimerTexteEvenement(*e, dossier);
                throw;
            }
        }
        ecrit = true;
    });
    if (!ecrit)
        return;
    TListeEvenements& liste = m_planificateur->ListeEvenements();
    // Added straight to the scheduler's list, then sorted and saved once below.
    liste.push_back(std::move(e));
    if (compagnon) {
        liste.push_back(std::move(compagnon));
        // The form ends on the mail it has just added, as if it had been typed there.
        m_destinataire->setText(m_adresseJointe->text());
        m_sujet->setText(m_nom->text());
        m_type->setCurrentIndex(2);
        m_corps->setPlainText(m_texte->toPlainText());
        m_joindre->setChecked(false);
        m_complements->setCurrentIndex(2);
    }
    RafraichirListe();
    // The list was just sorted by date for display; the scheduler's order by alert moment is
    // restored.
    m_planificateur->TrierParMomentAlerte();
    SansInterruption([this] { m_planificateur->SauverEvenements(); });
}

void TForm_RendezVous::EncartaButton_ModifierClick() {
    TEnregistrementEvenement* e = selectionne();
    if (!e)
        return;
    std::unique_ptr<TEnregistrementEvenement> n = lireFormulaire();
    if (!n)
        return;
    const QStringList texte = texteDuType(n->TypeEvenement);
    bool ecrit = false;
    SansInterruption([&] {
        const QString dossier = DossierTextesEvenements();
        CreerDossiers(dossier);
        // The existing text file is reused when it is a valid path in the folder and exists;
        // otherwise a new name is made.
        n->FichierMessageEvenement = e->FichierMessageEvenement;
        if (!CheminTexteSur(n->FichierMessageEvenement, dossier) ||
            !QFileInfo::exists(n->FichierMessageEvenement)) {
            QStringList pris;
            for (const auto* liste : {&m_planificateur->ListeEvenements(), &m_planificateur->ListeRappels()})
                for (const auto& p : *liste)
                    pris << p->FichierMessageEvenement;
            n->FichierMessageEvenement =
                NouveauFichierTexte(moments::momentLocal(m_horloge.maintenant()), pris, dossier);
        }
        if (n->TypeEvenement == 0 || n->TypeEvenement == 2)
            EcrireTexteEvenement(*n, texte, dossier);
        ecrit = true;
    });
    if (!ecrit)
        return;
    // All fields at once, once nothing can fail any more.
    *e = std::move(*n);
    SansInterruption([&] { m_planificateur->EvenementModifie(e); });
    RafraichirListe();
    // The list was rebuilt, so the edited record's row is selected again.
    selectionnerEvenement(e);
}

void TForm_RendezVous::EncartaButton_SupprimerClick() {
    TEnregistrementEvenement* e = selectionne();
    if (!e)
        return;
    // The row is noted before the list is cleared.
    const int ligne = m_liste->indexOfTopLevelItem(m_liste->selectedItems().first());
    {
        const QSignalBlocker silence(m_liste);
        m_liste->clear(); // no row may point at the freed record
    }
    SansInterruption([&] { m_planificateur->SupprimerEvenement(e); });
    RafraichirListe();
    // The row above the deleted one is selected, the first row when the top one went, or the form
    // is reset when none is left. Deleting row 3 selects row 2.
    if (ligne != 0)
        selectionnerLigne(ligne - 1);
    else if (m_liste->topLevelItemCount() > 0)
        selectionnerLigne(0);
    else
        EncartaButton_NouveauClick();
}

bool TForm_RendezVous::lancer(const QString& fichier, const QString& parametres) {
    IBureau& bureau = m_principale.bureau();
    return LancerFichier(fichier, parametres, [&bureau](const QString& f) {
        // An existing file is opened; anything else is handed to the address opener.
        return QFileInfo(f).isFile() ? bureau.Ouvrir(f) : bureau.OuvrirAdresse(f);
    });
}

void TForm_RendezVous::EncartaButton_EssayerProgrammeClick() {
    if (!m_programme->text().trimmed().isEmpty())
        lancer(m_programme->text(), m_parametres->text());
}

void TForm_RendezVous::EncartaButton_ParcourirClick() {
    QString dossier;
    // The dialog starts in the last folder used for programs.
    SansInterruption([&] { dossier = r::OpenDialog_RendezVousEXE.lire(); });
    const QString chemin = m_dialogue.choisir(this, QStringLiteral("Sélectionner le fichier à executer"),
                                              QStringLiteral("Tous (*);;Executable (*.exe *.EXE)"), dossier);
    if (chemin.isEmpty())
        return;
    // The chosen file's folder is remembered for the next time.
    SansInterruption([&] { r::OpenDialog_RendezVousEXE.ecrire(QFileInfo(chemin).absolutePath()); });
    m_programme->setText(chemin);
}

void TForm_RendezVous::Reimporter1Click() {
    QString dossier;
    SansInterruption([&] { dossier = r::OpenDialog_RendezVous.lire(); });
    const QString chemin = m_dialogue.choisir(
        this, QStringLiteral("Importer les rendez-vous"),
        QStringLiteral("Fichier Bavardin (*.rdv *.RDV);;Fichier texte (*.txt *.TXT);;Tous (*)"), dossier);
    if (chemin.isEmpty())
        return;
    SansInterruption([&] { r::OpenDialog_RendezVous.ecrire(QFileInfo(chemin).absolutePath()); });
    QString erreur;
    {
        const QSignalBlocker silence(m_liste);
        // Rows are dropped before the lists change, and rebuilt after the import.
        m_liste->clear();
    }
    SansInterruption([&] { erreur = m_planificateur->ImporterFichier(chemin); });
    RafraichirListe();
    // The message covers both an error in the file and reaching the limit.
    if (!erreur.isEmpty())
        message(erreur);
}

// --- The reminder page -------------------------------------------------------------------------

void TForm_RendezVous::AfficherRappel() {
    m_rappel->clear();
    TListeEvenements& rappels = m_planificateur->ListeRappels();
    if (rappels.empty())
        return;
    TEnregistrementEvenement& e = *rappels.front();
    // The flag set here is kept if the program ends and the queue goes back into the list to be
    // saved.
    e.RappelAffiche = true;
    QStringList lignes;
    SansInterruption([&] { lignes = LignesRappel(e); });
    QPalette p = m_rappel->palette();
    // Red with white text once the event's day has come; otherwise the default base with black
    // text.
    if (RappelEnRetard(e, m_horloge.maintenant())) {
        p.setColor(QPalette::Base, Qt::red);
        p.setColor(QPalette::Text, Qt::white);
    } else {
        p.setColor(QPalette::Base, QApplication::palette(m_rappel).color(QPalette::Base));
        p.setColor(QPalette::Text, Qt::black);
    }
    m_rappel->setPalette(p);
    m_rappel->setPlainText(lignes.join(u'\n'));
    // Each showing of a reminder adds a line to the log.
    SansInterruption([&] { JournaliserRappel(DossierProgramme(), e); });
}

void TForm_RendezVous::Button_MAJClick() {
    if (m_planificateur->ListeRappels().empty())
        return;
    // The head is acknowledged and moves on. If more reminders wait, the new head is shown and the
    // notification raised again.
    SansInterruption([this] { m_planificateur->AcquitterRappel(); });
    hide();
    if (!m_planificateur->ListeRappels().empty()) {
        AfficherRappel();
        m_principale.notifications().AjouterAlerte(TNotifications::AlerteRendezVous);
    }
    FormClose();
}

void TForm_RendezVous::Button_ConserverClick() {
    if (m_planificateur->ListeRappels().empty())
        return;
    // The head goes back into the list marked as shown; the next head, if any, is shown.
    SansInterruption([this] { m_planificateur->ConserverRappel(); });
    hide();
    if (!m_planificateur->ListeRappels().empty()) {
        AfficherRappel();
        m_principale.notifications().AjouterAlerte(TNotifications::AlerteRendezVous);
    }
    // The form is reset before the close handling re-arms the timer.
    EncartaButton_NouveauClick();
    FormClose();
}

// --- The actions of due events -----------------------------------------------------------------

void TForm_RendezVous::LancerTraitementRendezVous(const TEnregistrementEvenement&) {
    // The head of the queue, the oldest waiting reminder, is what the page shows.
    AfficherRappel();
    m_principale.notifications().AjouterAlerte(TNotifications::AlerteRendezVous);
}

void TForm_RendezVous::LancerTraitementLancerTache(const TEnregistrementEvenement& e) {
    // A missing file is logged, but the launch is still attempted.
    if (!QFileInfo::exists(e.FichierEvenement))
        journaliser(QStringLiteral("LancerTraitementLancerTache"),
                    QStringLiteral("Le fichier ") + e.FichierEvenement +
                        QStringLiteral(" n'a pas un nom correct ayant permis de l'identifier."));
    lancer(e.FichierEvenement, e.ParametreEvenement);
}

void TForm_RendezVous::LancerTraitementCourrier(const TEnregistrementEvenement& e) {
    // Without a sender nothing is sent; the scheduler still moves the event on.
    if (!m_courrier->Disponible())
        return;
    // A failure of the send is ignored and the event moves on all the same.
    try {
        m_courrier->Envoyer(PreparerCourrier(e));
    } catch (const EBavardin&) {
    }
}

void TForm_RendezVous::LancerTraitementEteindreMachine(quint8 typeExtinction) {
    // A kind that ExecuterExtinction refuses is logged.
    if (!ExecuterExtinction(m_alimentation, typeExtinction))
        journaliser(QStringLiteral("LancerTraitementEteindreMachine"),
                    QStringLiteral("Type d'extinction incorrecte"));
}

void TForm_RendezVous::TypeInconnu(const TEnregistrementEvenement&) {
    auto* b =
        new QMessageBox(QMessageBox::Critical, QStringLiteral("Bavardin"),
                        QStringLiteral("Hopla, man, tu tentes de lancer un truc inconnu du reminder !\r\n\r\n"
                                       "T'as fumé ou quoi ?"),
                        QMessageBox::Yes | QMessageBox::No, this);
    b->setObjectName(QStringLiteral("_BoiteTypeInconnu"));
    // The box is non-modal and deletes itself when closed; its answer is not read.
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->open();
}

void TForm_RendezVous::AlerteSuivante() {
    m_principale.notifications().AlerteSuivante();
}

void TForm_RendezVous::Erreur(const QString& message) {
    RapportErreur(message);
}
