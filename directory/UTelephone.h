// The phone directory window: one tab per initial letter and four collective views over the
// private and public entries, an entry form to add, change and delete private entries, and the
// CSV import. Created on demand by the tray menu; at close it stores the private entries, then
// tells the main window it is gone, and frees itself.
#pragma once

#include "directory/Annuaire.h"
#include "shell/base/UFormBavardin.h"

#include <QPointer>
#include <QThread>
#include <array>
#include <functional>
#include <future>
#include <memory>

class IPrincipale;
class QAction;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QTabBar;
class QTreeView;
class ModeleTelephone;

class TForm_Telephone final : public TForm_Bavardin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Telephone)

public:
    explicit TForm_Telephone(IPrincipale& principale, QWidget* parent = nullptr);
    ~TForm_Telephone() override;

    const Annuaire& annuaire() const { return m_annuaire; }
    // The list position of the entry shown in the form, or -1.
    qsizetype FicheCourante() const { return m_ficheCourante; }

    // At the program's stop: the session's edits stored, the window closed and freed.
    void FermerAnnuaire();

    // The file chooser of the import: calls choisi with the chosen file, or never when the user
    // cancels. Replaced by the tests.
    using ChoixFichier = std::function<void(QWidget* parent, std::function<void(const QString&)> choisi)>;
    void definirChoixFichier(ChoixFichier choix) { m_choixFichier = std::move(choix); }
    bool importEnCours() const { return m_import != nullptr; }

    void TabControl_TelephoneChange();
    void ListView_telephoneChange();
    void Button_TelephoneAjouterClick();
    void Button_TelephoneModifierClick();
    void Button_TelephoneSupprimerClick();
    void Button_TelephoneFermerClick();
    void Importer1Click();
    // Reads the file on a worker thread (the program goes on meanwhile), then replaces the
    // private entries by its lines. A second import while one runs is ignored.
    void ImporterCSV(const QString& fichier);

signals:
    void importTermine();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    FicheTelephone champs() const;
    void viderChamps();
    // The position of the selected row's entry, or -1 when no row is selected.
    qsizetype ligneSelectionnee() const;
    void finImport();

    IPrincipale& m_principale;
    Annuaire m_annuaire;
    qsizetype m_ficheCourante = -1;
    bool m_ferme = false;
    bool m_privesLus = false;
    ChoixFichier m_choixFichier;

    // The import being read: its thread and where the thread puts what it read.
    QPointer<QThread> m_import;
    std::unique_ptr<Annuaire::LectureImport> m_lecture;
    // The entries an import replaced, freed on a worker: 100,000 of them take a while.
    std::future<void> m_liberation;
    QProgressDialog* m_progression = nullptr;

    QTabBar* m_onglets = nullptr;
    QTreeView* m_liste = nullptr;
    ModeleTelephone* m_modele = nullptr;
    std::array<QLineEdit*, 10> m_champs{};
    QMenu* m_menu = nullptr;
    QAction* m_importer = nullptr;
};
