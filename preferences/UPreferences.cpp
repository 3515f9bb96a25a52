#include "preferences/UPreferences.h"

#include "core/Erreurs.h"
#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "shell/base/Boites.h"
#include "shell/base/ChoisirDossier.h"
#include "shell/base/Controles.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/Notifications.h"
#include "shell/base/RapportErreur.h"
#include "shell/base/Son.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace r = reglages;

namespace {

constexpr char kFenetre[] = "Form_Preferences";

QLineEdit* boite(QWidget* parent, const char* nom) {
    return nomme(new QLineEdit(parent), nom);
}

// A box with its "..." chooser on its right.
QHBoxLayout* avecBouton(QLineEdit* b, QPushButton* choix) {
    auto* l = new QHBoxLayout;
    choix->setFixedWidth(30);
    l->addWidget(b, 1);
    l->addWidget(choix);
    return l;
}

QSpinBox* compteur(QWidget* parent, const char* nom, int min, int max) {
    auto* s = nomme(new QSpinBox(parent), nom);
    s->setRange(min, max);
    return s;
}

QString texte(const char* cle) {
    return TexteDe(QLatin1String(kFenetre), QLatin1String(cle));
}

} // namespace

TForm_Preferences::TForm_Preferences(IPrincipale& principale, IHotePreferences& hote, Page page,
                                     QWidget* parent)
    : TForm_Bavardin(QLatin1String(kFenetre), parent), m_principale(principale), m_hote(hote) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Bavardin - Panneau de configuration"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    auto* l = new QVBoxLayout(Client());
    m_pages = nomme(new QTabWidget(Client()), "PageControl_Preferences");
    const std::pair<QWidget*, const char*> pages[] = {
        {nomme(pageDivers(), "TabSheet_divers"), "Configuration"},
        {nomme(pageOptions(), "TabSheet_Options"), "Icone et langage"},
        {nomme(pageSonImage(), "TabSheet_SonImage"), "Sons et images"},
        {nomme(pagePop(), "TabSheet_POP"), "Courrier électronique"},
        {nomme(pagePostIt(), "TabSheet_PostIt"), "Post-It"},
        {nomme(pageTransparence(), "TabSheet_Transparence"), "Transparence"},
    };
    for (const auto& [w, titre] : pages)
        m_pages->addTab(w, QString::fromUtf8(titre));
    l->addWidget(m_pages, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    QPushButton* ok = bouton(Client(), "Button_OK", "OK");
    QPushButton* annuler = bouton(Client(), "Button_Annuler", "Annuler");
    boutons->addWidget(ok);
    boutons->addWidget(annuler);
    l->addLayout(boutons);
    connect(ok, &QPushButton::clicked, this, &TForm_Preferences::Button_OKClick);
    connect(annuler, &QPushButton::clicked, this, &TForm_Preferences::Button_AnnulerClick);

    // 1. Translation; the mail check pauses while the dialog is open.
    FormCreate();
    m_pages->setCurrentIndex(Divers);
    SansInterruption([this] { m_hote.suspendreMessagerie(); });
    // 2. Where it was; its fixed border keeps the designed size.
    RestaurerFenetre();
    setFixedSize(sizeHint().expandedTo(QSize(560, 440)));
    // 3.-15. The values.
    SansInterruption([this] { charger(); });
    m_pages->setCurrentIndex(page);
}

TForm_Preferences::~TForm_Preferences() = default;

QWidget* TForm_Preferences::pageDivers() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    m_lancer = caseACocher(p, "CheckBox_LancerDemarrage", "Lancer au démarrage de Windows");
    m_images = caseACocher(p, "CheckBox_UtiliserImages", "Utiliser les images lors des évènements");
    m_iconePerso = caseACocher(p, "CheckBox_UtiliserIconeperso", "Utiliser les icones personnels");
    m_maj = caseACocher(p, "CheckBox_MAJ", "Mise à jour automatique de l'application");
    m_repMaj = boite(p, "Edit_RepertoireMAJ");
    auto* choixMaj = bouton(p, "_Button_RepMAJ", "...");
    m_conserver = caseACocher(p, "cb_ConserverChat", "Conserver les messages échangés par le chat");
    m_telPrive = boite(p, "Edit_TelephonePrive");
    auto* choixPrive = bouton(p, "_EncartaButton_TelephonePrive", "...");
    m_public = caseACocher(p, "CheckBox_TelephonePUBLIC", "Utiliser l'annuaire public");
    m_telPublic = boite(p, "Edit_TelephonePublic");
    auto* choixPublic = bouton(p, "_EncartaButton_TelephonePublic", "...");
    l->addWidget(m_lancer);
    l->addWidget(m_images);
    auto* retrait = new QHBoxLayout;
    retrait->addSpacing(20);
    retrait->addWidget(m_iconePerso);
    l->addLayout(retrait);
    l->addWidget(m_maj);
    l->addLayout(avecBouton(m_repMaj, choixMaj));
    l->addWidget(m_conserver);
    l->addWidget(etiquette(p, "Label_TelephonePrive", "Annuaire privé :"));
    l->addLayout(avecBouton(m_telPrive, choixPrive));
    l->addWidget(m_public);
    l->addLayout(avecBouton(m_telPublic, choixPublic));
    l->addStretch();
    connect(m_images, &QCheckBox::toggled, this, &TForm_Preferences::appliquerRegles);
    connect(m_maj, &QCheckBox::toggled, this, &TForm_Preferences::appliquerRegles);
    connect(m_public, &QCheckBox::toggled, this, &TForm_Preferences::appliquerRegles);
    connect(choixMaj, &QPushButton::clicked, this, [this] { choisirRepertoire(m_repMaj, "stSelectionMAJ"); });
    connect(choixPrive, &QPushButton::clicked, this, [this] {
        choisirFichier(m_telPrive, "ANNUAIRE", "stSelectionAnnuaire", r::CheminTelephonePRIVE);
    });
    connect(choixPublic, &QPushButton::clicked, this, [this] {
        choisirFichier(m_telPublic, "ANNUAIRE", "stSelectionAnnuaire", r::CheminTelephonePUBLIC);
    });
    return p;
}

QWidget* TForm_Preferences::pageOptions() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(etiquette(p, "Label_Surnom", "Surnom :"));
    m_surnom = boite(p, "Edit_Surnom");
    ligne->addWidget(m_surnom, 1);
    l->addLayout(ligne);
    m_personnage = caseACocher(p, "CheckBox_Personnage", "Utiliser les icones de représentation");
    l->addWidget(m_personnage);
    auto* icones = new QHBoxLayout;
    m_icones = nomme(new QListWidget(p), "ListView_Personnage");
    m_icones->setViewMode(QListView::IconMode);
    m_icones->setIconSize(QSize(16, 16));
    m_icones->setGridSize(QSize(40, 40));
    m_icones->setResizeMode(QListView::Adjust);
    m_icones->setMovement(QListView::Static);
    icones->addWidget(m_icones, 1);
    m_apercu = nomme(new QLabel(p), "Image1");
    m_apercu->setFixedSize(64, 64);
    m_apercu->setFrameShape(QFrame::Box);
    icones->addWidget(m_apercu, 0, Qt::AlignTop);
    l->addLayout(icones, 1);
    auto* langue = new QHBoxLayout;
    langue->addWidget(etiquette(p, "Label_Langage", "Langage :"));
    m_langage = boite(p, "Edit_langage");
    langue->addWidget(m_langage, 1);
    l->addLayout(langue);
    m_langages = nomme(new QListWidget(p), "ListBox_langage");
    m_langages->setMaximumHeight(90);
    l->addWidget(m_langages);
    connect(m_icones, &QListWidget::itemSelectionChanged, this, &TForm_Preferences::choisirIcone);
    connect(m_langages, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { m_langage->setText(i->text()); });
    connect(m_langages, &QListWidget::currentTextChanged, this, [this](const QString& t) {
        if (!t.isEmpty())
            m_langage->setText(t);
    });
    return p;
}

QWidget* TForm_Preferences::pageSonImage() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    auto* images = new QFormLayout;
    const struct {
        QLineEdit** boite;
        const char *nom, *choix, *etiquette, *texte;
    } dessins[] = {
        {&m_dessinMessage, "Edit_Message", "_Button_SelectionnerMessage", "Label_Message", "Message :"},
        {&m_dessinPop, "Edit_POP", "_Button_SelectionnerPOP", "Label_POP", "Courrier :"},
        {&m_dessinRV, "Edit_RV", "_Button_SelectionnerRV", "Label_RV", "Evènement :"},
        {&m_dessinRepondeur, "Edit_Repondeur", "_Button_SelectionnerRepondeur", "Label_Repondeur",
         "Répondeur :"},
    };
    for (const auto& d : dessins) {
        *d.boite = boite(p, d.nom);
        auto* choix = bouton(p, d.choix, "...");
        images->addRow(etiquette(p, d.etiquette, d.texte), avecBouton(*d.boite, choix));
        connect(choix, &QPushButton::clicked, this, [this, b = *d.boite] { choisirImage(b); });
    }
    l->addLayout(images);
    m_son = caseACocher(p, "CheckBox_Son", "Utiliser les sons dans Bavardin");
    l->addWidget(m_son);
    auto* sons = new QFormLayout;
    const struct {
        QLineEdit** boite;
        const char *nom, *choix, *jouer, *etiquette, *texte;
    } listeSons[] = {
        {&m_sonMessage, "_Edit_SonMessage", "_BoutonSonMessage", "_EncartaButton_Message", "Label_SonMessage",
         "Message :"},
        {&m_sonPop, "_Edit_SonPOP", "_BoutonSonPOP", "_EncartaButton_POP", "Label_SonPOP", "Courrier :"},
        {&m_sonRV, "_Edit_SonRV", "_BoutonSonRV", "_EncartaButton_RV", "Label_SonRV", "Evènement :"},
    };
    for (const auto& s : listeSons) {
        *s.boite = boite(p, s.nom);
        auto* choix = bouton(p, s.choix, "...");
        auto* ecouter = bouton(p, s.jouer, "▶");
        ecouter->setToolTip(QStringLiteral("Écouter"));
        QHBoxLayout* ligne = avecBouton(*s.boite, choix);
        ecouter->setFixedWidth(30);
        ligne->addWidget(ecouter);
        QLabel* e = etiquette(p, s.etiquette, s.texte);
        sons->addRow(e, ligne);
        m_controlesSon << e << *s.boite << choix << ecouter;
        connect(choix, &QPushButton::clicked, this, [this, b = *s.boite] { choisirSon(b); });
        connect(ecouter, &QPushButton::clicked, this, [this, b = *s.boite] { jouer(b); });
    }
    l->addLayout(sons);
    l->addStretch();
    connect(m_son, &QCheckBox::toggled, this, &TForm_Preferences::appliquerRegles);
    return p;
}

QWidget* TForm_Preferences::pagePop() {
    auto* p = new QWidget;
    auto* l = new QHBoxLayout(p);
    auto* gauche = new QVBoxLayout;
    auto* groupeListe =
        nomme(new QGroupBox(QStringLiteral("Liste des comptes Email"), p), "GroupBox_Comptes");
    auto* gl = new QVBoxLayout(groupeListe);
    m_listeComptes = nomme(new QListWidget(groupeListe), "lb_ListeCompteEmail");
    gl->addWidget(m_listeComptes, 1);
    auto* actions = new QGridLayout;
    QPushButton* ajouter = bouton(groupeListe, "eb_Ajouter", "Ajouter");
    QPushButton* supprimer = bouton(groupeListe, "eb_Supprimer", "Supprimer");
    QPushButton* modifier = bouton(groupeListe, "eb_Modifier", "Modifier");
    QPushButton* defaut = bouton(groupeListe, "eb_Defaut", "Par défaut");
    actions->addWidget(ajouter, 0, 0);
    actions->addWidget(supprimer, 0, 1);
    actions->addWidget(modifier, 1, 0);
    actions->addWidget(defaut, 1, 1);
    gl->addLayout(actions);
    gauche->addWidget(groupeListe, 1);
    l->addLayout(gauche, 1);

    auto* droite = new QVBoxLayout;
    auto* groupe = nomme(new QGroupBox(QStringLiteral("Paramètres du compte"), p), "GroupBox_Parametres");
    auto* f = new QFormLayout(groupe);
    m_hoteBoite = boite(groupe, "Edit_NomServeur");
    m_port = boite(groupe, "Edit_PortServeur");
    m_identifiant = boite(groupe, "Edit_NomUtilisateur");
    m_passe = boite(groupe, "Edit_PasseUtilisateur");
    m_passe->setEchoMode(QLineEdit::Password);
    m_libelle = boite(groupe, "Edit_LibelleCompte");
    f->addRow(etiquette(groupe, "Label_Hote", "Hôte :"), m_hoteBoite);
    f->addRow(etiquette(groupe, "Label_Port", "Port :"), m_port);
    f->addRow(etiquette(groupe, "Label_Identifiant", "Identifiant :"), m_identifiant);
    f->addRow(etiquette(groupe, "Label_MotDePasse", "Mot de passe :"), m_passe);
    f->addRow(etiquette(groupe, "Label_Libelle", "Libellé :"), m_libelle);
    droite->addWidget(groupe);
    auto* frequence = new QHBoxLayout;
    m_frequence = caseACocher(p, "CheckBox_FrequenceVerification", "&Vérifier toutes les :");
    m_minutes = compteur(p, "Edit_MessagerieTemps", 1, 500);
    frequence->addWidget(m_frequence);
    frequence->addWidget(m_minutes);
    frequence->addWidget(etiquette(p, "Label_Minutes", "Minutes"));
    frequence->addStretch();
    droite->addLayout(frequence);
    droite->addWidget(etiquette(p, "Label_ProgrammeMessagerie", "Programme de messagerie :"));
    m_programme = boite(p, "Edit_ProgrammeMessagerie");
    auto* choixProgramme = bouton(p, "_Button_SelectionnerProgramme", "...");
    droite->addLayout(avecBouton(m_programme, choixProgramme));
    m_lancerGlobale = caseACocher(p, "CheckBox_LancerMessagerieVerificationGlobale",
                                  "Lancer la messagerie lors de la vérification globale");
    droite->addWidget(m_lancerGlobale);
    droite->addStretch();
    l->addLayout(droite, 1);
    montrerCompte({});

    connect(m_listeComptes, &QListWidget::currentRowChanged, this, [this](int i) {
        if (i >= 0)
            montrerCompte(m_comptes.Entree(i));
    });
    connect(ajouter, &QPushButton::clicked, this, [this] {
        const std::optional<QString> port = portSaisi();
        if (!port)
            return;
        ChampsCompte c = boitesCompte();
        c.port = *port;
        const std::optional<qsizetype> i = m_comptes.Ajouter(c);
        remplirComptes();
        selectionnerCompte(i);
    });
    connect(supprimer, &QPushButton::clicked, this, [this] {
        const std::optional<qsizetype> i = m_comptes.Supprimer(compteSelectionne());
        remplirComptes();
        selectionnerCompte(i);
    });
    connect(modifier, &QPushButton::clicked, this, [this] {
        if (!compteSelectionne())
            return;
        const std::optional<QString> port = portSaisi();
        if (!port)
            return;
        ChampsCompte c = boitesCompte();
        c.port = *port;
        const std::optional<qsizetype> i = m_comptes.Modifier(compteSelectionne(), c);
        remplirComptes();
        selectionnerCompte(i);
    });
    connect(defaut, &QPushButton::clicked, this, [this] { m_comptes.ParDefaut(compteSelectionne()); });
    connect(choixProgramme, &QPushButton::clicked, this,
            [this] { choisirFichier(m_programme, "EXE", "stSelectionEXE", r::Edit_ProgrammeMessagerie); });
    return p;
}

QWidget* TForm_Preferences::pagePostIt() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    m_postit = caseACocher(p, "cb_postit", "Afficher les Post-It");
    l->addWidget(m_postit);
    l->addWidget(etiquette(p, "Label_CheminPostit", "Répertoire des Post-It :"));
    m_cheminPostIt = boite(p, "Edit_CheminPostit");
    auto* choix = bouton(p, "_EncartaButton3", "...");
    l->addLayout(avecBouton(m_cheminPostIt, choix));
    auto* nouveau = new QHBoxLayout;
    nouveau->addWidget(etiquette(p, "Label_NomPostIt", "Nouveau Post-It :"));
    m_nomPostIt = boite(p, "Edit_NomPostIt");
    nouveau->addWidget(m_nomPostIt, 1);
    QPushButton* ajouter = bouton(p, "EncartaButton_AjouterPostIt", "Ajouter");
    QPushButton* supprimer = bouton(p, "EncartaButton_SupprimerPostIt", "Supprimer");
    nouveau->addWidget(ajouter);
    nouveau->addWidget(supprimer);
    l->addLayout(nouveau);
    m_postIts = nomme(new QTreeWidget(p), "lv_Postit");
    m_postIts->setRootIsDecorated(false);
    m_postIts->setHeaderLabels({QStringLiteral("Nom du postIt")});
    l->addWidget(m_postIts, 1);
    connect(choix, &QPushButton::clicked, this, [this] { choisirRepertoire(m_cheminPostIt, "stSelection"); });
    connect(ajouter, &QPushButton::clicked, this, &TForm_Preferences::ajouterPostIt);
    connect(m_nomPostIt, &QLineEdit::returnPressed, this, &TForm_Preferences::ajouterPostIt);
    connect(supprimer, &QPushButton::clicked, this, [this] { delete m_postIts->currentItem(); });
    return p;
}

QWidget* TForm_Preferences::pageTransparence() {
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    auto* groupe =
        nomme(new QGroupBox(QStringLiteral("Uniquement pour w2000 et XP"), p), "GroupBox_Transparence");
    auto* g = new QGridLayout(groupe);
    const struct {
        QCheckBox** caseT;
        QSpinBox** taux;
        const char *nomCase, *texte, *nomTaux, *nomEtiquette;
    } lignes[] = {
        {&m_postItTransparent, &m_tauxPostIt, "CheckBox_PostItTransparent", "Post-It transparent",
         "UpDown_PostItTransparent", "Label_TauxPostIt"},
        {&m_horlogeTransparent, &m_tauxHorloge, "CheckBox_HorlogeTransparent", "Horloge transparente",
         "UpDown_HorlogeTransparent", "Label_TauxHorloge"},
        {&m_imageTransparent, &m_tauxImage, "CheckBox_ImageTransparent", "Image transparente",
         "UpDown_ImageTransparent", "Label_TauxImage"},
    };
    int rang = 0;
    for (const auto& x : lignes) {
        *x.caseT = caseACocher(groupe, x.nomCase, x.texte);
        *x.taux = compteur(groupe, x.nomTaux, 1, 250);
        g->addWidget(*x.caseT, rang, 0);
        g->addWidget(etiquette(groupe, x.nomEtiquette, "Taux de transparence (1 à 250)"), rang, 1);
        g->addWidget(*x.taux, rang, 2);
        ++rang;
    }
    l->addWidget(groupe);
    l->addStretch();
    return p;
}

void TForm_Preferences::charger() {
    const ValeursPreferences v = ChargerPreferences();
    // 3. Pictures.
    m_dessinMessage->setText(v.dessinMessage);
    m_dessinPop->setText(v.dessinPop);
    m_dessinRV->setText(v.dessinRendezVous);
    m_dessinRepondeur->setText(v.dessinRepondeur);
    // 4.
    m_lancer->setChecked(v.lancementAutomatique);
    m_images->setChecked(v.utiliserImages);
    m_iconePerso->setChecked(v.utiliserIconePerso);
    // 5. Mail accounts.
    const std::optional<qsizetype> courant = m_comptes.Charger();
    remplirComptes();
    selectionnerCompte(courant);
    // 6.
    m_minutes->setValue(v.minutes.toInt());
    m_programme->setText(v.programmeMessagerie);
    m_frequence->setChecked(v.verificationPeriodique);
    m_lancerGlobale->setChecked(v.lancerMessagerieGlobale);
    // 7.
    m_maj->setChecked(v.miseAJour);
    m_repMaj->setText(v.repertoireMiseAJour);
    // 8.
    m_public->setChecked(v.annuairePublic);
    m_telPublic->setText(v.telephonePublic);
    m_telPrive->setText(v.telephonePrive);
    // 9. Icons 3 and up are offered; entry k shows picture k + 3 under the caption k + 1.
    m_personnage->setChecked(v.utiliserPersonnage);
    const QList<QPixmap>& images = m_principale.personnages();
    {
        const QSignalBlocker calme(m_icones);
        for (int i = 3; i < images.size(); ++i)
            m_icones->addItem(new QListWidgetItem(QIcon(images[i]), QString::number(i - 2)));
        if (const std::optional<int> i = IndexPersonnage(v.iconeChoisie, int(images.size())))
            m_icones->setCurrentRow(*i - 3);
    }
    m_iconeChoisie = v.iconeChoisie;
    if (m_icones->currentItem())
        choisirIcone();
    // 10. Post-its.
    m_postit->setChecked(v.postItAuDemarrage);
    m_cheminPostIt->setText(v.cheminPostIt);
    for (const EntreePostIt& e : v.postIts) {
        auto* item = new QTreeWidgetItem(m_postIts, {e.nom});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, e.actif ? Qt::Checked : Qt::Unchecked);
    }
    // 11.
    m_conserver->setChecked(v.conserverChat);
    // 12. Languages.
    {
        const QSignalBlocker calme(m_langages);
        m_langages->addItems(Traduction().Langages);
        const QList<QListWidgetItem*> trouves = m_langages->findItems(v.langage, Qt::MatchExactly);
        if (!v.langage.isEmpty() && !trouves.isEmpty()) {
            m_langages->setCurrentItem(trouves.first());
            m_langage->setText(trouves.first()->text());
        } else {
            m_langages->setCurrentRow(-1);
            m_langage->clear();
        }
    }
    // 13. Sounds.
    m_son->setChecked(v.utiliserSon);
    m_sonMessage->setText(v.sonMessage);
    m_sonPop->setText(v.sonPop);
    m_sonRV->setText(v.sonRendezVous);
    // 14.
    m_surnom->setText(v.surnom);
    // 15.
    m_postItTransparent->setChecked(v.postItTransparent);
    m_tauxPostIt->setValue(v.tauxPostIt);
    m_horlogeTransparent->setChecked(v.horlogeTransparent);
    m_tauxHorloge->setValue(v.tauxHorloge);
    m_imageTransparent->setChecked(v.imageTransparent);
    m_tauxImage->setValue(v.tauxImage);
    appliquerRegles();
}

void TForm_Preferences::appliquerRegles() {
    m_iconePerso->setEnabled(m_images->isChecked());
    m_repMaj->setEnabled(m_maj->isChecked());
    m_telPublic->setEnabled(m_public->isChecked());
    for (QWidget* w : std::as_const(m_controlesSon))
        w->setEnabled(m_son->isChecked());
}

ValeursPreferences TForm_Preferences::valeurs() const {
    ValeursPreferences v;
    v.lancementAutomatique = m_lancer->isChecked();
    v.utiliserImages = m_images->isChecked();
    v.utiliserIconePerso = m_iconePerso->isChecked();
    v.miseAJour = m_maj->isChecked();
    v.repertoireMiseAJour = m_repMaj->text();
    v.conserverChat = m_conserver->isChecked();
    v.telephonePrive = m_telPrive->text();
    v.telephonePublic = m_telPublic->text();
    v.annuairePublic = m_public->isChecked();
    v.surnom = m_surnom->text();
    v.utiliserPersonnage = m_personnage->isChecked();
    v.iconeChoisie = m_iconeChoisie;
    v.langage = m_langage->text();
    v.dessinMessage = m_dessinMessage->text();
    v.dessinPop = m_dessinPop->text();
    v.dessinRendezVous = m_dessinRV->text();
    v.dessinRepondeur = m_dessinRepondeur->text();
    v.utiliserSon = m_son->isChecked();
    v.sonMessage = m_sonMessage->text();
    v.sonPop = m_sonPop->text();
    v.sonRendezVous = m_sonRV->text();
    v.verificationPeriodique = m_frequence->isChecked();
    v.minutes = QString::number(m_minutes->value());
    v.programmeMessagerie = m_programme->text();
    v.lancerMessagerieGlobale = m_lancerGlobale->isChecked();
    v.postItAuDemarrage = m_postit->isChecked();
    v.cheminPostIt = m_cheminPostIt->text();
    for (int i = 0; i < m_postIts->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_postIts->topLevelItem(i);
        v.postIts << EntreePostIt{item->text(0), item->checkState(0) == Qt::Checked};
    }
    v.postItTransparent = m_postItTransparent->isChecked();
    v.horlogeTransparent = m_horlogeTransparent->isChecked();
    v.imageTransparent = m_imageTransparent->isChecked();
    v.tauxPostIt = m_tauxPostIt->value();
    v.tauxHorloge = m_tauxHorloge->value();
    v.tauxImage = m_tauxImage->value();
    return v;
}

ChampsCompte TForm_Preferences::boitesCompte() const {
    return {m_hoteBoite->text(), m_port->text(), m_identifiant->text(), m_passe->text(), m_libelle->text()};
}

void TForm_Preferences::montrerCompte(const ChampsCompte& c) {
    m_hoteBoite->setText(c.hote);
    m_port->setText(c.port);
    m_identifiant->setText(c.identifiant);
    m_passe->setText(c.motDePasse);
    m_libelle->setText(c.libelle);
}

void TForm_Preferences::remplirComptes() {
    const QSignalBlocker calme(m_listeComptes);
    m_listeComptes->clear();
    m_listeComptes->addItems(m_comptes.libelles());
}

void TForm_Preferences::selectionnerCompte(std::optional<qsizetype> i) {
    if (!i || *i < 0 || *i >= m_listeComptes->count())
        return;
    m_listeComptes->setCurrentRow(int(*i));
    montrerCompte(m_comptes.Entree(*i));
}

std::optional<qsizetype> TForm_Preferences::compteSelectionne() const {
    const int i = m_listeComptes->currentRow();
    if (i < 0 || !m_listeComptes->currentItem() || !m_listeComptes->currentItem()->isSelected())
        return std::nullopt;
    return i;
}

std::optional<QString> TForm_Preferences::portSaisi() {
    const std::optional<QString> port = PortMessagerie(m_port->text());
    if (!port) {
        BoiteNonModale(this, QMessageBox::Warning,
                       QStringLiteral("Le port « %1 » n'est pas valable : indiquez un nombre de 1 à 65535 "
                                      "(110 pour un serveur POP3 ordinaire).")
                           .arg(m_port->text()),
                       QStringLiteral("_BoitePort"));
        return std::nullopt;
    }
    m_port->setText(*port);
    return port;
}

void TForm_Preferences::choisirIcone() {
    const QListWidgetItem* item = m_icones->currentItem();
    if (!item)
        return;
    const int index = item->text().toInt() + 2;
    m_iconeChoisie = QString::number(index);
    // The 16 x 16 picture, shown stretched.
    const QPixmap image = m_principale.personnages().value(index);
    m_apercu->setPixmap(image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void TForm_Preferences::ajouterPostIt() {
    const QString nom = m_nomPostIt->text();
    QList<EntreePostIt> liste;
    for (int i = 0; i < m_postIts->topLevelItemCount(); ++i)
        liste << EntreePostIt{m_postIts->topLevelItem(i)->text(0)};
    if (!PeutAjouterPostIt(liste, nom)) {
        if (!nom.trimmed().isEmpty())
            BoiteNonModale(this, QMessageBox::Information,
                           TexteDe(QStringLiteral("Form_Principale"), QStringLiteral("stLePostIt")) + nom +
                               TexteDe(QStringLiteral("Form_Principale"), QStringLiteral("stExisteDeja")),
                           QStringLiteral("_BoitePostItExistant"));
        return;
    }
    auto* item = new QTreeWidgetItem(m_postIts, {nom});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    m_nomPostIt->clear();
}

void TForm_Preferences::choisirImage(QLineEdit* b) {
    QFileDialog choix(this, QStringLiteral("Sélection d'une image"), r::CheminDessin.lire());
    choix.setObjectName(QStringLiteral("_ChoixImage"));
    choix.setFileMode(QFileDialog::ExistingFile);
    choix.setNameFilters(FiltresQt(QStringLiteral("Bitmaps (*.bmp)|*.bmp")));
    if (choix.exec() != QDialog::Accepted || choix.selectedFiles().isEmpty() || m_ferme)
        return;
    const QString f = choix.selectedFiles().constFirst();
    b->setText(f);
    SansInterruption([&] { r::CheminDessin.ecrire(QFileInfo(f).absolutePath()); });
}

void TForm_Preferences::choisirSon(QLineEdit* b) {
    choisirFichier(b, "wav", "stSelectionSon", r::CheminSons);
}

void TForm_Preferences::choisirFichier(QLineEdit* b, const char* suffixe, const char* cleFiltre,
                                       const reglages::Chaine& depart) {
    const bool programme = b == m_programme;
    QFileDialog choix(this, QString(), programme ? QFileInfo(b->text()).absolutePath() : depart.lire());
    choix.setObjectName(QStringLiteral("_ChoixFichier"));
    choix.setFileMode(programme ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    choix.setDefaultSuffix(QLatin1String(suffixe));
    choix.setNameFilters(FiltresQt(texte(cleFiltre)));
    if (choix.exec() != QDialog::Accepted || choix.selectedFiles().isEmpty() || m_ferme)
        return;
    const QString f = choix.selectedFiles().constFirst();
    b->setText(f);
    // The start folder follows the last choice at once (the mail program has none of its own).
    if (!programme)
        SansInterruption([&] { depart.ecrire(QFileInfo(f).absolutePath()); });
}

void TForm_Preferences::choisirRepertoire(QLineEdit* b, const char* cleTitre) {
    QString dossier = b->text();
    if (ChoisirDossier(texte(cleTitre), QString(), dossier, this) && !m_ferme)
        b->setText(dossier);
}

void TForm_Preferences::jouer(QLineEdit* b) {
    const QString f = b->text();
    // Tried, not shown: the error log keeps a failure.
    if (!QFileInfo(f).isFile()) {
        SansInterruption([&] {
            Contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("Preference"),
                                           QStringLiteral("JouerSon"),
                                           QStringLiteral("Fichier son introuvable : %1").arg(f));
        });
        return;
    }
    ILecteurSon& son = m_principale.notifications().MediaPlayer();
    son.DefinirFichier(f);
    son.Ouvrir();
    son.Jouer();
}

void TForm_Preferences::Button_OKClick() {
    if (m_ferme)
        return;
    // Every step runs; those that fail are listed together at the end.
    QStringList echecs;
    EnregistrerPreferences(valeurs(), m_comptes, m_hote, [&](const QString& m) { echecs << m; });
    m_enregistre = true;
    if (!echecs.isEmpty())
        BoiteNonModale(nullptr, QMessageBox::Warning, echecs.join(u'\n'),
                       QStringLiteral("_BoiteEchecPreferences"));
    close();
}

void TForm_Preferences::Button_AnnulerClick() {
    close();
}

void TForm_Preferences::closeEvent(QCloseEvent* e) {
    if (!m_ferme) {
        m_ferme = true;
        // Annuler and the close box: the mail check resumes as it was stored.
        if (!m_enregistre)
            SansInterruption([this] {
                if (r::CheckBox_FrequenceVerification.lire())
                    m_hote.reglerMessagerie(true, MinutesMessagerie(r::Edit_MessagerieTemps.lire()));
            });
        SansInterruption([this] { SauverFenetre(); });
        PosterMessage(m_principale.cibleMessages(), WM_FIN_PREFERENCES);
    }
    TForm_Bavardin::closeEvent(e);
}
