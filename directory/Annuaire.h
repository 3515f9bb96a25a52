// The phone directory without its window: the private entries kept in the settings store and
// written to the private directory file at close, the public entries read from the public file,
// the tabs' filtering and French order, the edits and the CSV import. The window TForm_Telephone
// owns one and shows what it holds.
#pragma once

#include "core/Ucontexte.h"
#include "directory/FicheTelephone.h"
#include "directory/FichierIni.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One tab of the window: a letter, or one of the four collective views after "Z".
struct Onglet {
    enum Genre { Lettre, Autres, Tous, TousPublics, TousPrives };
    Genre genre = Tous;
    QChar lettre; // A-Z for a letter tab

    static constexpr int kNombre = 30;
    // 0-25 are "A" to "Z", then Autres, Tous, TousPublics, TousPrives; out of range gives Tous.
    static Onglet numero(int index);
    // The thirty captions in tab order; the last four translated (window "Form_Telephone").
    static QStringList Textes();
    // Whether the tab shows the entry. An empty name shows under "Autres" (and "Tous").
    bool admet(const FicheTelephone& fiche) const;
};

class Annuaire final {
public:
    explicit Annuaire(TContexte& contexte = Contexte());
    Annuaire(const Annuaire&) = delete;
    Annuaire& operator=(const Annuaire&) = delete;

    // What the window does when it opens: the private entries, then the public ones when
    // UtiliserAnnuairePublic is on and FichierTelephonePublic names a regular file. The entries
    // held so far are dropped. A public file that exists but cannot be read is skipped and its
    // French message returned.
    std::optional<QString> Charger();
    // The same without the public file: Charger's first half.
    void ChargerSansPublics();
    // Appends the private entries of the store, all of them (no limit of 1001), each list read
    // in one query. Lists of unequal lengths read their missing items as empty.
    void ChargerPrives();
    // Appends the entries TEL0, TEL1, ... of a directory file as public; raises EEntreeSortie
    // when the file cannot be read.
    void ChargerPublics(const QString& fichier);

    const QList<FicheTelephone>& fiches() const { return m_fiches; }
    qsizetype nombre() const { return m_fiches.size(); }
    const FicheTelephone& fiche(qsizetype position) const { return m_fiches.at(position); }

    // Positions of the entries the tab shows, ordered by name as a French reader expects
    // (accents and case after the letters themselves); equal names keep their list order.
    QList<qsizetype> FiltrerOnglet(const Onglet& onglet) const;

    // The first position whose ten fields and origin equal those of a shown row, or -1.
    qsizetype LocaliserFiche(const FicheTelephone& ligne) const;
    // Appends a private entry from the form; false (nothing done) when the name is empty.
    bool Ajouter(const FicheTelephone& champs);
    // Replaces the ten fields of a private entry; false for a public entry or a bad position.
    bool Modifier(qsizetype position, const FicheTelephone& champs);
    // Deletes a private entry; false for a public entry or a bad position.
    bool Supprimer(qsizetype position);

    // Replaces every private entry by the lines of a CSV file, and reads the public file again.
    // The file is read and parsed whole first: when it cannot be read, nothing changes and the
    // French message is returned. Nothing is stored before SauverAnnuaire.
    std::optional<QString> ImporterCSV(const QString& fichier);

    // The same import in two steps, so that a window can read a large file off its thread.
    struct LectureImport {
        QList<FicheTelephone> importees;
        // Empty when no public file is in use; nullopt when it could not be read (the public
        // entries held are then kept).
        std::optional<QList<FicheTelephone>> publiques;
        std::vector<QCollatorSortKey> cles; // sort keys of importees then publiques
        std::optional<QString> erreurCsv;   // set: nothing is applied
        std::optional<QString> erreurPublic;
    };
    // Reads files only (no setting, no member): safe on any thread.
    static LectureImport lireImport(const QString& fichier, const QString& publique);
    // Replaces the entries by what was read; the message of what failed. The entries held before
    // are left in lecture, so that a window can free a large directory off its thread.
    std::optional<QString> appliquerImport(LectureImport& lecture);

    // The public file in use: empty when the setting is off. Reads settings, so user-interface
    // thread.
    QString fichierPublicEnUsage() const;

    // The public entries of a file read apart (on another thread if need be), then appended, so
    // that a window can read the store and the file at the same time. Charger does both in turn.
    struct LecturePublics {
        QList<FicheTelephone> fiches;
        std::vector<QCollatorSortKey> cles;
        std::optional<QString> erreur; // set: nothing is appended
    };
    // Reads the file only when it exists (as Charger does); safe on any thread.
    static LecturePublics lirePublics(const QString& fichier);
    // Appends what was read; the French message of what failed.
    std::optional<QString> ajouterPublics(LecturePublics lecture);

    // What the window does when it closes: the private entries to the store (section
    // "Telephone", ten lists, one transaction), then to the private file, written whole and
    // atomically. The public file is never written, not even when the private setting names it.
    // Returns the French message of what failed; the store is saved all the same.
    std::optional<QString> SauverAnnuaire();

    // The private directory file for these entries (public ones are left out), numbered from 0.
    static QByteArray texteAnnuairePrive(const QList<FicheTelephone>& fiches);
    // The entries TEL0, TEL1, ... of a directory file, read with the public keys.
    static QList<FicheTelephone> fichesDe(const FichierIni& ini);

private:
    void ajouterFiche(FicheTelephone fiche);
    QCollatorSortKey cleDeTri(const QString& nom) const { return m_collateur.sortKey(nom); }

    TContexte& m_contexte;
    QCollator m_collateur;
    QList<FicheTelephone> m_fiches;
    std::vector<QCollatorSortKey> m_cles; // the sort key of each entry's name, by position
};
