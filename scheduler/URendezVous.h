// The events window: the list of events and the form that creates, changes and deletes them, the
// reminder page of a due rendez-vous, and the actions of due events. Created once at start and
// hidden; it owns the scheduler (its lists and its due-time timer) for the whole run.
#pragma once

#include "scheduler/ActionsSysteme.h"
#include "scheduler/Planificateur.h"
#include "shell/base/UFormBavardin.h"

#include <QPointer>
#include <array>
#include <memory>

class IPrincipale;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The open-file dialog; tests answer it themselves. Empty when the user cancels.
class IDialogueFichier {
public:
    virtual ~IDialogueFichier() = default;
    virtual QString choisir(QWidget* parent, const QString& titre, const QString& filtre,
                            const QString& dossier) = 0;
};

// What the events window is given by the program; tests replace them. Null members take the
// real one.
struct TServicesRendezVous {
    IHorloge* horloge = nullptr;             // the system clock
    IStockageEvenements* stockage = nullptr; // the settings store
    IDialogueFichier* dialogue = nullptr;    // QFileDialog
    QString sendmail = QStringLiteral("/usr/sbin/sendmail");
    // Emits aRearmer after sleep and clock changes; none in tests unless given.
    TReveilSysteme* reveil = nullptr;
};

class TForm_RendezVous final : public TForm_Bavardin, private IActionsEvenement {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_RendezVous)

public:
    using Services = TServicesRendezVous;

    // Loads the events and arms the due-time timer (FormCreate). The power seam must outlive it.
    TForm_RendezVous(IPrincipale& principale, IAlimentation& alimentation, Services services = {},
                     QWidget* parent = nullptr);
    ~TForm_RendezVous() override;

    TPlanificateur& planificateur() { return *m_planificateur; }
    // The tray's countdown caption and the end of start-up's enabling of the timer.
    QString TexteProchaineEcheance() const { return m_planificateur->TexteProchaineEcheance(); }
    void ActiverTimer() { m_planificateur->ActiverTimer(); }

    // The tray's "Evènements": timer off, entry page, list rebuilt, window shown.
    void AfficherSaisie();
    // The reminder notification's double-click: the reminder page shown.
    void AfficherPageRappel();
    // Program end: waiting reminders back into the list and saved, lists freed, window closed.
    void ArreterPlanificateur();
    // The timer counted again after sleep or a clock change, unless it is off on purpose.
    void Rearmer();

    void RafraichirListe();
    void AfficherRappel();
    void ListView_RendezVousChange();
    void cb_TypeEvenementChange();
    void cb_FrequenceChange();
    void cb_PrevenirChange();
    void EncartaButton_NouveauClick();
    void EncartaButton_AjouterClick();
    void EncartaButton_ModifierClick();
    void EncartaButton_SupprimerClick();
    void EncartaButton_EssayerProgrammeClick();
    void EncartaButton_ParcourirClick();
    void Reimporter1Click();
    void Button_MAJClick();
    void Button_ConserverClick();
    void FormClose();

    // Index of the row icon of an event: 0–3 active by type, 4–7 inactive, -1 for another type.
    static int ImageDe(const TEnregistrementEvenement& e);
    static constexpr int kRoleImage = Qt::UserRole + 1;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // IActionsEvenement
    void LancerTraitementRendezVous(const TEnregistrementEvenement& e) override;
    void LancerTraitementLancerTache(const TEnregistrementEvenement& e) override;
    void LancerTraitementCourrier(const TEnregistrementEvenement& e) override;
    void LancerTraitementEteindreMachine(quint8 typeExtinction) override;
    void TypeInconnu(const TEnregistrementEvenement& e) override;
    void AlerteSuivante() override;
    void Erreur(const QString& message) override;

    TEnregistrementEvenement* selectionne() const;
    void selectionnerLigne(int ligne);
    void selectionnerEvenement(const TEnregistrementEvenement* e);
    // The form's values in a new record, or nothing (after the message) when a count is wrong.
    std::unique_ptr<TEnregistrementEvenement> lireFormulaire();
    QStringList texteDuType(int type) const;
    void remplirCompteurs(const std::array<QLineEdit*, 4>& champs, const TDureeAutre& d);
    void activerCompteurs(const std::array<QLineEdit*, 4>& champs, bool actif);
    void message(const QString& texte);
    bool lancer(const QString& fichier, const QString& parametres);

    IPrincipale& m_principale;
    IAlimentation& m_alimentation;
    std::unique_ptr<IHorloge> m_horlogeSysteme;
    std::unique_ptr<IStockageEvenements> m_stockageContexte;
    std::unique_ptr<IDialogueFichier> m_dialogueQt;
    IHorloge& m_horloge;
    IStockageEvenements& m_stockage;
    IDialogueFichier& m_dialogue;
    TEnvoiCourrier* m_courrier = nullptr;
    std::unique_ptr<TPlanificateur> m_planificateur;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_pageSaisie = nullptr;
    QWidget* m_pageRappel = nullptr;
    QLineEdit* m_nom = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_heure = nullptr;
    QComboBox* m_frequence = nullptr;
    std::array<QLineEdit*, 4> m_frequenceAutre{};
    std::array<QAbstractButton*, 7> m_jours{};
    QComboBox* m_prevenir = nullptr;
    std::array<QLineEdit*, 4> m_prevenirAutre{};
    QCheckBox* m_dateCourante = nullptr;
    QCheckBox* m_heureCourante = nullptr;
    QComboBox* m_type = nullptr;
    QCheckBox* m_actif = nullptr;
    QCheckBox* m_supprimer = nullptr;
    QStackedWidget* m_complements = nullptr;
    QPlainTextEdit* m_texte = nullptr;
    QCheckBox* m_joindre = nullptr;
    QLineEdit* m_adresseJointe = nullptr;
    QLineEdit* m_programme = nullptr;
    QLineEdit* m_parametres = nullptr;
    QLineEdit* m_destinataire = nullptr;
    QLineEdit* m_sujet = nullptr;
    QPlainTextEdit* m_corps = nullptr;
    QComboBox* m_extinction = nullptr;
    QTreeWidget* m_liste = nullptr;
    QPlainTextEdit* m_rappel = nullptr;
};
