// The preferences dialog: six pages over every user setting, loaded when it opens and stored
// only by OK, which then brings the running program in line.
#pragma once

#include "core/Reglages.h"
#include "preferences/Preferences.h"
#include "shell/base/UFormBavardin.h"

class IPrincipale;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

// What the main window does for the dialog besides its posted messages.
class IHotePreferences : public IEffetsPreferences {
public:
    // The periodic mail check pauses while the dialog is open.
    virtual void suspendreMessagerie() = 0;
};

class TForm_Preferences final : public TForm_Bavardin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Preferences)

public:
    // The pages, in their order.
    enum Page { Divers, Options, SonImage, Pop, PostIt, Transparence };

    TForm_Preferences(IPrincipale& principale, IHotePreferences& hote, Page page = Divers,
                      QWidget* parent = nullptr);
    ~TForm_Preferences() override;

    // What the controls hold now, as OK would store it.
    ValeursPreferences valeurs() const;
    const TComptesEmail& comptes() const { return m_comptes; }

    void Button_OKClick();
    void Button_AnnulerClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* pageDivers();
    QWidget* pageOptions();
    QWidget* pageSonImage();
    QWidget* pagePop();
    QWidget* pagePostIt();
    QWidget* pageTransparence();
    void charger();
    void appliquerRegles();
    // The mail accounts.
    ChampsCompte boitesCompte() const;
    void montrerCompte(const ChampsCompte& c);
    void selectionnerCompte(std::optional<qsizetype> i);
    std::optional<qsizetype> compteSelectionne() const;
    void remplirComptes();
    // A port outside 1-65535 is refused with a message; the text to keep otherwise.
    std::optional<QString> portSaisi();
    // The icons.
    void choisirIcone();
    // The post-it list.
    void ajouterPostIt();
    // The file and folder choosers.
    void choisirImage(QLineEdit* boite);
    void choisirSon(QLineEdit* boite);
    void choisirFichier(QLineEdit* boite, const char* suffixe, const char* cleFiltre,
                        const reglages::Chaine& depart);
    void choisirRepertoire(QLineEdit* boite, const char* cleTitre);
    void jouer(QLineEdit* boite);

    IPrincipale& m_principale;
    IHotePreferences& m_hote;
    TComptesEmail m_comptes;
    QString m_iconeChoisie;
    bool m_ferme = false;
    bool m_enregistre = false;

    QTabWidget* m_pages = nullptr;
    // Configuration
    QCheckBox *m_lancer = nullptr, *m_images = nullptr, *m_iconePerso = nullptr, *m_maj = nullptr;
    QCheckBox *m_conserver = nullptr, *m_public = nullptr;
    QLineEdit *m_repMaj = nullptr, *m_telPrive = nullptr, *m_telPublic = nullptr;
    // Icon and language
    QLineEdit *m_surnom = nullptr, *m_langage = nullptr;
    QCheckBox* m_personnage = nullptr;
    QListWidget *m_icones = nullptr, *m_langages = nullptr;
    QLabel* m_apercu = nullptr;
    // Sounds and pictures
    QLineEdit *m_dessinMessage = nullptr, *m_dessinPop = nullptr, *m_dessinRV = nullptr,
              *m_dessinRepondeur = nullptr;
    QCheckBox* m_son = nullptr;
    QLineEdit *m_sonMessage = nullptr, *m_sonPop = nullptr, *m_sonRV = nullptr;
    QList<QWidget*> m_controlesSon;
    // Mail
    QListWidget* m_listeComptes = nullptr;
    QLineEdit *m_hoteBoite = nullptr, *m_port = nullptr, *m_identifiant = nullptr, *m_passe = nullptr,
              *m_libelle = nullptr;
    QCheckBox *m_frequence = nullptr, *m_lancerGlobale = nullptr;
    QSpinBox* m_minutes = nullptr;
    QLineEdit* m_programme = nullptr;
    // Post-its
    QCheckBox* m_postit = nullptr;
    QLineEdit *m_cheminPostIt = nullptr, *m_nomPostIt = nullptr;
    QTreeWidget* m_postIts = nullptr;
    // Translucency
    QCheckBox *m_postItTransparent = nullptr, *m_horlogeTransparent = nullptr, *m_imageTransparent = nullptr;
    QSpinBox *m_tauxPostIt = nullptr, *m_tauxHorloge = nullptr, *m_tauxImage = nullptr;
};
